#pragma once

// Norms and dot products of float vectors, summed in single precision. Pure
// functions, safe from any number of threads.

#include <vector>

namespace qor::algorithms::la {

/// Divides every element by the sum of the absolute values when that sum is
/// above 0 and returns the sum; an empty, all-zero or NaN-summing vector is
/// left as it is (the sum is returned all the same, 0 for an empty one).
float normalizeL1(std::vector<float>& values);

/// As normalizeL1 with the Euclidean norm.
float normalizeL2(std::vector<float>& values);

/// The sum of a[i] * b[i] over the elements of `a`; `b` must hold at least
/// as many values (not checked). 0 for an empty `a`.
float dot(std::vector<float> const& a, std::vector<float> const& b);

}  // namespace qor::algorithms::la

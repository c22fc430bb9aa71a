#pragma once

// What each distance measure answers for two inputs it cannot compare: a NaN
// anywhere in a descriptor, descriptors of different or zero length, codes of
// different length, a level width other than 1, 2, 4 or 8. The answer is the
// largest value the measure takes, so such a pair ranks after every pair that
// could be compared and passes no limit a caller sets. The C++ functions of a
// measure and the SQL function of the same name (registered on every engine
// database connection) give this same value; nothing else defines it.

#include <limits>

namespace qor::algorithms::misc {

// Sums without an upper bound: squared Euclidean ("sqEuclideanDistance" and
// computeDistance), squared Euclidean over the positions where neither value
// is negative ("sqEuclideanIgnoreNegativesDistance") and Manhattan
// ("manhattanDistance"). Infinity, which no finite limit admits.
inline constexpr float kLargestSqEuclideanDistance = std::numeric_limits<float>::infinity();
inline constexpr float kLargestSqEuclideanIgnoreNegativesDistance =
    std::numeric_limits<float>::infinity();
inline constexpr float kLargestManhattanDistance = std::numeric_limits<float>::infinity();

// "cosineDistance" lies in [0, 1]: 1 is the distance of opposite directions.
inline constexpr float kLargestCosineDistance = 1.0f;

// "matchHashes" and matchHashes: the largest value of the SQL function's
// 32-bit INTEGER result, 2^31 - 1.
inline constexpr unsigned kLargestHashDistance = 2147483647u;

}  // namespace qor::algorithms::misc

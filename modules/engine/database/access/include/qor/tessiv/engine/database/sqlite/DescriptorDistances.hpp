#pragma once

// The four descriptor distances behind the SQL functions of the same names,
// over two descriptors of n floats read in place from possibly unaligned
// memory (blob memory of SQLite carries no alignment promise).
//
// The functions ending in "Of" run the fastest kernel set this processor
// has, chosen once; every kernel set keeps the same answers as the in-order
// loops within single-precision rounding (the vector kernels sum in lanes and
// blocks, so a sum may differ from the index-order one in its last bits) and
// the same cases of the measure's largest value: n of 0, or a NaN in either
// descriptor (also one that arises, as from an infinity less itself). All of
// them allocate nothing, take no lock and may run on any number of threads.

#include <cstddef>
#include <vector>

namespace qor::tessiv::engine::database::sqlite {

using DescriptorDistance = float (*)(void const* a, void const* b, std::size_t n);

float sqEuclideanDistanceOf(void const* a, void const* b, std::size_t n);
// (1 - cosine similarity) / 2 in [0, 1]. A zero vector (or an empty or
// non-finite one) has no direction and gets the largest distance, 1.
float cosineDistanceOf(void const* a, void const* b, std::size_t n);
// Squared Euclidean distance over the positions where neither value is
// negative.
float sqEuclideanIgnoreNegativesDistanceOf(void const* a, void const* b, std::size_t n);
float manhattanDistanceOf(void const* a, void const* b, std::size_t n);

// One implementation of the four measures.
struct DescriptorKernels {
  char const* name;
  DescriptorDistance sqEuclidean;
  DescriptorDistance cosine;
  DescriptorDistance sqEuclideanIgnoreNegatives;
  DescriptorDistance manhattan;
};

// The plain loops: single-precision sums in index order, one element at a
// time. The reference the other kernel sets are measured against.
DescriptorKernels const& inOrderDescriptorKernels();

// Every kernel set this processor can run, the in-order loops first and the
// one the "Of" functions use last.
std::vector<DescriptorKernels> availableDescriptorKernels();

}  // namespace qor::tessiv::engine::database::sqlite

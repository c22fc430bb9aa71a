#include "qor/tessiv/engine/database/sqlite/DescriptorDistances.hpp"

#include <bit>
#include <cmath>
#include <cstring>

#include "qor/algorithms/misc/LargestDistances.hpp"

// A retrieval scan calls one of these once per stored descriptor, so they
// decide much of its time. The vector kernels keep eight single-precision
// sums side by side (two sets of them, to hide the adder's latency) over
// blocks of 16 floats, add the lanes in a fixed order, and bring in the last
// n mod 8 floats as one block padded with zeros, which add nothing to any of
// the four sums. The same source serves every target: GCC's vector types are
// lowered to the instructions of the function they are inlined into, so the
// AVX2 copy differs from the default one (two SSE2 halves per block on
// x86-64) only by its target attribute.

namespace qor::tessiv::engine::database::sqlite {

using qor::algorithms::misc::kLargestCosineDistance;
using qor::algorithms::misc::kLargestManhattanDistance;
using qor::algorithms::misc::kLargestSqEuclideanDistance;
using qor::algorithms::misc::kLargestSqEuclideanIgnoreNegativesDistance;

namespace {

#define QOR_KERNEL_INLINE __attribute__((always_inline)) inline

using Bytes = unsigned char const*;

inline float _floatAt(Bytes bytes, std::size_t index) {
  float value;
  std::memcpy(&value, bytes + index * sizeof(float), sizeof(float));
  return value;
}

// ---- the in-order loops ------------------------------------------------------

float _sqEuclideanInOrder(void const* a, void const* b, std::size_t n) {
  auto const* x = static_cast<Bytes>(a);
  auto const* y = static_cast<Bytes>(b);
  float sum = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    float const d = _floatAt(x, i) - _floatAt(y, i);
    sum += d * d;
  }
  return n == 0 || std::isnan(sum) ? kLargestSqEuclideanDistance : sum;
}

float _cosineOfSums(float dot, float normA, float normB) {
  float const distance = 0.5f - (0.5f * dot) / (std::sqrt(normB) * std::sqrt(normA));
  // 0/0 for a zero or empty vector, NaN or infinity for non-finite input: no
  // direction, so no similarity.
  return std::isfinite(distance) ? distance : kLargestCosineDistance;
}

float _cosineInOrder(void const* a, void const* b, std::size_t n) {
  auto const* x = static_cast<Bytes>(a);
  auto const* y = static_cast<Bytes>(b);
  float dot = 0.0f;
  float normA = 0.0f;
  float normB = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    float const u = _floatAt(x, i);
    float const v = _floatAt(y, i);
    dot += u * v;
    normA += u * u;
    normB += v * v;
  }
  return _cosineOfSums(dot, normA, normB);
}

float _sqEuclideanIgnoreNegativesInOrder(void const* a, void const* b, std::size_t n) {
  auto const* x = static_cast<Bytes>(a);
  auto const* y = static_cast<Bytes>(b);
  float sum = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    float const u = _floatAt(x, i);
    float const v = _floatAt(y, i);
    if (v >= 0.0f && u >= 0.0f) {
      float const d = u - v;
      sum += d * d;
    } else if (std::isnan(u) || std::isnan(v)) {
      // Not a negative value to pass over: the descriptor is damaged.
      return kLargestSqEuclideanIgnoreNegativesDistance;
    }
  }
  return n == 0 || std::isnan(sum) ? kLargestSqEuclideanIgnoreNegativesDistance : sum;
}

float _manhattanInOrder(void const* a, void const* b, std::size_t n) {
  auto const* x = static_cast<Bytes>(a);
  auto const* y = static_cast<Bytes>(b);
  float sum = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    sum += std::fabs(_floatAt(x, i) - _floatAt(y, i));
  }
  return n == 0 || std::isnan(sum) ? kLargestManhattanDistance : sum;
}

// ---- the vector kernels ------------------------------------------------------

constexpr std::size_t kLanes = 8;
using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));
using LaneBits = int __attribute__((vector_size(kLanes * sizeof(float))));

QOR_KERNEL_INLINE Lanes _lanesAt(Bytes bytes, std::size_t index) {
  Lanes lanes;
  std::memcpy(&lanes, bytes + index * sizeof(float), sizeof lanes);
  return lanes;
}

// Floats index .. n - 1 (fewer than kLanes), then zeros.
QOR_KERNEL_INLINE Lanes _restAt(Bytes bytes, std::size_t index, std::size_t n) {
  Lanes lanes = {};
  std::memcpy(&lanes, bytes + index * sizeof(float), (n - index) * sizeof(float));
  return lanes;
}

QOR_KERNEL_INLINE float _laneSum(Lanes lanes) {
  float sum = 0.0f;
  for (std::size_t k = 0; k < kLanes; ++k) sum += lanes[k];
  return sum;
}

QOR_KERNEL_INLINE Lanes _keep(Lanes values, LaneBits mask) {
  return std::bit_cast<Lanes>(std::bit_cast<LaneBits>(values) & mask);
}

// The terms of the three single sums, a block at a time.
struct SquaredDifference {
  QOR_KERNEL_INLINE static Lanes of(Lanes u, Lanes v) {
    Lanes const d = u - v;
    return d * d;
  }
};

struct SquaredDifferenceOfNonNegatives {
  QOR_KERNEL_INLINE static Lanes of(Lanes u, Lanes v) {
    Lanes const d = u - v;
    // Both values not negative: the square counts. A NaN in either (which
    // no comparison admits) brings a NaN into the sum instead, so the pair
    // gets the largest distance as in the in-order loop.
    LaneBits const counted = (u >= 0.0f) & (v >= 0.0f);
    LaneBits const damaged = (u != u) | (v != v);
    return std::bit_cast<Lanes>(std::bit_cast<LaneBits>(_keep(d * d, counted)) |
                                std::bit_cast<LaneBits>(_keep(u + v, damaged)));
  }
};

struct AbsoluteDifference {
  QOR_KERNEL_INLINE static Lanes of(Lanes u, Lanes v) {
    LaneBits const magnitude = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF,
                                0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    return _keep(u - v, magnitude);
  }
};

// Σ Term::of(a block, b block) over the n floats of a and b, in lanes; n of
// 0 or a NaN sum gives `largest`.
template <class Term>
QOR_KERNEL_INLINE float _sumOf(void const* a, void const* b, std::size_t n, float largest) {
  auto const* x = static_cast<Bytes>(a);
  auto const* y = static_cast<Bytes>(b);
  Lanes first = {};
  Lanes second = {};
  std::size_t i = 0;
  for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
    first += Term::of(_lanesAt(x, i), _lanesAt(y, i));
    second += Term::of(_lanesAt(x, i + kLanes), _lanesAt(y, i + kLanes));
  }
  if (i + kLanes <= n) {
    first += Term::of(_lanesAt(x, i), _lanesAt(y, i));
    i += kLanes;
  }
  if (i < n) {
    second += Term::of(_restAt(x, i, n), _restAt(y, i, n));
  }
  float const sum = _laneSum(first + second);
  return n == 0 || std::isnan(sum) ? largest : sum;
}

QOR_KERNEL_INLINE float _sqEuclideanLanes(void const* a, void const* b, std::size_t n) {
  return _sumOf<SquaredDifference>(a, b, n, kLargestSqEuclideanDistance);
}

QOR_KERNEL_INLINE float _sqEuclideanIgnoreNegativesLanes(void const* a, void const* b,
                                                         std::size_t n) {
  return _sumOf<SquaredDifferenceOfNonNegatives>(a, b, n,
                                                 kLargestSqEuclideanIgnoreNegativesDistance);
}

QOR_KERNEL_INLINE float _manhattanLanes(void const* a, void const* b, std::size_t n) {
  return _sumOf<AbsoluteDifference>(a, b, n, kLargestManhattanDistance);
}

struct CosineSums {
  QOR_KERNEL_INLINE void add(Lanes u, Lanes v) {
    dot += u * v;
    normA += u * u;
    normB += v * v;
  }
  Lanes dot = {};
  Lanes normA = {};
  Lanes normB = {};
};

QOR_KERNEL_INLINE float _cosineLanes(void const* a, void const* b, std::size_t n) {
  auto const* x = static_cast<Bytes>(a);
  auto const* y = static_cast<Bytes>(b);
  CosineSums first;
  CosineSums second;
  std::size_t i = 0;
  for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
    first.add(_lanesAt(x, i), _lanesAt(y, i));
    second.add(_lanesAt(x, i + kLanes), _lanesAt(y, i + kLanes));
  }
  if (i + kLanes <= n) {
    first.add(_lanesAt(x, i), _lanesAt(y, i));
    i += kLanes;
  }
  if (i < n) {
    second.add(_restAt(x, i, n), _restAt(y, i, n));
  }
  return _cosineOfSums(_laneSum(first.dot + second.dot), _laneSum(first.normA + second.normA),
                       _laneSum(first.normB + second.normB));
}

float _sqEuclideanVector(void const* a, void const* b, std::size_t n) {
  return _sqEuclideanLanes(a, b, n);
}
float _cosineVector(void const* a, void const* b, std::size_t n) { return _cosineLanes(a, b, n); }
float _sqEuclideanIgnoreNegativesVector(void const* a, void const* b, std::size_t n) {
  return _sqEuclideanIgnoreNegativesLanes(a, b, n);
}
float _manhattanVector(void const* a, void const* b, std::size_t n) {
  return _manhattanLanes(a, b, n);
}

DescriptorKernels const kInOrder{"in order", &_sqEuclideanInOrder, &_cosineInOrder,
                                 &_sqEuclideanIgnoreNegativesInOrder, &_manhattanInOrder};
DescriptorKernels const kVector{"8 lanes", &_sqEuclideanVector, &_cosineVector,
                                &_sqEuclideanIgnoreNegativesVector, &_manhattanVector};

#if defined(__x86_64__) && defined(__GNUC__)

#define QOR_AVX2 __attribute__((target("avx2")))

QOR_AVX2 float _sqEuclideanAvx2(void const* a, void const* b, std::size_t n) {
  return _sqEuclideanLanes(a, b, n);
}
QOR_AVX2 float _cosineAvx2(void const* a, void const* b, std::size_t n) {
  return _cosineLanes(a, b, n);
}
QOR_AVX2 float _sqEuclideanIgnoreNegativesAvx2(void const* a, void const* b, std::size_t n) {
  return _sqEuclideanIgnoreNegativesLanes(a, b, n);
}
QOR_AVX2 float _manhattanAvx2(void const* a, void const* b, std::size_t n) {
  return _manhattanLanes(a, b, n);
}

DescriptorKernels const kAvx2{"8 lanes, AVX2", &_sqEuclideanAvx2, &_cosineAvx2,
                              &_sqEuclideanIgnoreNegativesAvx2, &_manhattanAvx2};

bool _hasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

#endif

DescriptorKernels const& _fastest() {
#if defined(__x86_64__) && defined(__GNUC__)
  static bool const avx2 = _hasAvx2();
  return avx2 ? kAvx2 : kVector;
#else
  return kVector;
#endif
}

}  // namespace

DescriptorKernels const& inOrderDescriptorKernels() { return kInOrder; }

std::vector<DescriptorKernels> availableDescriptorKernels() {
  std::vector<DescriptorKernels> kernels{kInOrder, kVector};
#if defined(__x86_64__) && defined(__GNUC__)
  if (_hasAvx2()) kernels.push_back(kAvx2);
#endif
  return kernels;
}

float sqEuclideanDistanceOf(void const* a, void const* b, std::size_t n) {
  return _fastest().sqEuclidean(a, b, n);
}

float cosineDistanceOf(void const* a, void const* b, std::size_t n) {
  return _fastest().cosine(a, b, n);
}

float sqEuclideanIgnoreNegativesDistanceOf(void const* a, void const* b, std::size_t n) {
  return _fastest().sqEuclideanIgnoreNegatives(a, b, n);
}

float manhattanDistanceOf(void const* a, void const* b, std::size_t n) {
  return _fastest().manhattan(a, b, n);
}

}  // namespace qor::tessiv::engine::database::sqlite

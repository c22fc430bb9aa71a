#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "qor/algorithms/misc/HashMatching.hpp"
#include "qor/algorithms/misc/LargestDistances.hpp"

namespace qor::algorithms::misc {

namespace {

// The squared distance is accumulated with one fused multiply-add per element,
// so every CPU must round the same way: the FMA instruction where the CPU has
// it (decided once at load time), the C library's exact fma elsewhere.
template <bool HardwareFma>
__attribute__((always_inline)) inline float _squaredDistance(float const* a, float const* b,
                                                             std::size_t size, float limit) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < size; ++i) {
    float const d = a[i] - b[i];
    if constexpr (HardwareFma) {
      sum = __builtin_fmaf(d, d, sum);
    } else {
      sum = std::fma(d, d, sum);
    }
    if (sum > limit) {
      return sum;
    }
  }
  return sum;
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("fma"))) float _squaredDistanceFma(float const* a, float const* b,
                                                         std::size_t size, float limit) {
  return _squaredDistance<true>(a, b, size, limit);
}

bool _detectFma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma");
}

bool const HAS_FMA = _detectFma();
#endif

}  // namespace

float computeDistance(std::vector<float> const& a, std::vector<float> const& b,
                      float const& limit) {
  // Descriptors of one feature have one length; a damaged or empty stored
  // descriptor has no distance to anything, so it must never look near.
  if (a.size() != b.size() || a.empty()) {
    return kLargestSqEuclideanDistance;
  }
  float sum;
#if defined(__x86_64__) && defined(__GNUC__)
  if (HAS_FMA) {
    sum = _squaredDistanceFma(a.data(), b.data(), a.size(), limit);
  } else
#endif
  {
    sum = _squaredDistance<false>(a.data(), b.data(), a.size(), limit);
  }
  // A NaN never compares above the limit, so the walk ran to the end with it.
  return std::isnan(sum) ? kLargestSqEuclideanDistance : sum;
}

// ---- graph walk and culling key ---------------------------------------------

std::vector<int> depthFirstSearch(std::unordered_map<int, std::unordered_set<int>> const& adjacency,
                                  std::vector<int> const& candidates, int const& start) {
  std::vector<int> stack{start};
  std::vector<int> visited;
  while (!stack.empty()) {
    int const node = stack.back();
    stack.pop_back();
    bool seen = false;
    for (int v : visited) {
      if (v == node) {
        seen = true;
        break;
      }
    }
    if (seen) {
      continue;
    }
    visited.push_back(node);
    auto const entry = adjacency.find(node);
    if (entry == adjacency.end()) {
      continue;
    }
    for (int candidate : candidates) {
      if (candidate != node && entry->second.count(candidate) != 0) {
        stack.push_back(candidate);
      }
    }
  }
  return visited;
}

Combination::Combination(std::vector<unsigned long> const& values,
                         unsigned long const& maximumLength, unsigned long const& numberOfElements)
    : values_(values), maximumLength_(maximumLength), numberOfElements_(numberOfElements) {
  if (maximumLength_ < values_.size()) {
    throw std::length_error("Combination must not exceed maximum length!");
  }
  for (unsigned long value : values_) {
    if (value > numberOfElements_) {
      throw std::invalid_argument("Combination values must not exceed number of elements!");
    }
  }
}

std::size_t CombinationHash::operator()(Combination const& combination) const noexcept {
  // FNV-1a style mixing of every field; equal combinations hash equally.
  std::size_t hash = 1469598103934665603ULL;
  auto const mix = [&hash](unsigned long value) {
    hash ^= static_cast<std::size_t>(value) + 0x9E3779B97F4A7C15ULL + (hash << 6) + (hash >> 2);
  };
  for (unsigned long value : combination.values()) {
    mix(value);
  }
  mix(combination.maximumLength());
  mix(combination.numberOfElements());
  return hash;
}

}  // namespace qor::algorithms::misc

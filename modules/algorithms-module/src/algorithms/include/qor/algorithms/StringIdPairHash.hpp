#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace qor::algorithms {

/// Hash of a (text key, id) pair, such as (file URI, region id), for
/// unordered containers keyed by image regions.
struct StringIdPairHash {
  std::size_t operator()(std::pair<std::string, unsigned long long> const& key) const noexcept {
    std::size_t const h = std::hash<std::string>{}(key.first);
    // Mixing step of boost::hash_combine.
    return h ^ (std::hash<unsigned long long>{}(key.second) + 0x9e3779b97f4a7c15ULL + (h << 6) +
                (h >> 2));
  }
};

}  // namespace qor::algorithms

#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace qor::tessiv::engine {

// Hash of a (file URI, region id) pair naming one face region, for the hashed
// containers of culling. Equality is that of the pair.
struct FileUriRegionIdPairHash {
  std::size_t operator()(std::pair<std::string, unsigned long long> const& pair) const noexcept {
    return std::hash<std::string>{}(pair.first) ^ std::hash<unsigned long long>{}(pair.second);
  }
};

}  // namespace qor::tessiv::engine

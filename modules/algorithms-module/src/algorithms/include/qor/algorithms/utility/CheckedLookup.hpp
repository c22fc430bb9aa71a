#pragma once

// Looking a key up in a hash map where a missing key is an error that
// callers know by its text: std::out_of_range "unordered_map::at: key not
// found", whatever the standard library's own at() would say.

#include <stdexcept>

namespace qor::algorithms::utility {

[[noreturn]] inline void throwMissingKey() {
  throw std::out_of_range("unordered_map::at: key not found");
}

/// The value of `key`; throwMissingKey() when it is absent.
template <typename Map>
auto const& checkedAt(Map const& map, typename Map::key_type const& key) {
  auto const found = map.find(key);
  if (found == map.end()) throwMissingKey();
  return found->second;
}

}  // namespace qor::algorithms::utility

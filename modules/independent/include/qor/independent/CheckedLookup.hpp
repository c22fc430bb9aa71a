#pragma once

#include <stdexcept>

namespace qor::independent {

// The text of the std::out_of_range that a lookup of a missing key throws.
// Callers and stored logs know the failure by this text, which differs from
// what this platform's standard library says for unordered_map::at.
inline constexpr char const* MISSING_KEY_TEXT = "unordered_map::at: key not found";

// Throws std::out_of_range with MISSING_KEY_TEXT: for a lookup that fails
// in another way (an index outside a table) and must read like a missing key.
[[noreturn]] inline void throwMissingKey() { throw std::out_of_range(MISSING_KEY_TEXT); }

// The value under `key` in an associative container (any map with find and
// end); throwMissingKey() when there is none. Changes nothing; as
// thread-safe as the container's own find.
template <class Map, class Key>
auto& checkedAt(Map& map, Key const& key) {
  auto const found = map.find(key);
  if (found == map.end()) {
    throwMissingKey();
  }
  return found->second;
}

}  // namespace qor::independent

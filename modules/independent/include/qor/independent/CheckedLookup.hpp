#pragma once

#include <stdexcept>

namespace qor::independent {

// The text of the std::out_of_range that a lookup of a missing key throws.
// Callers and stored logs know the failure by this text, which differs from
// what this platform's standard library says for unordered_map::at.
inline constexpr char const* MISSING_KEY_TEXT = "unordered_map::at: key not found";
// The same for an ordered map, as callers know it (two blanks after the colon).
inline constexpr char const* MISSING_ORDERED_KEY_TEXT = "map::at:  key not found";

// Throws std::out_of_range with `text`: for a lookup that fails in another
// way (an index outside a table) and must read like a missing key.
[[noreturn]] inline void throwMissingKey(char const* text = MISSING_KEY_TEXT) {
  throw std::out_of_range(text);
}

// The value under `key` in an associative container (any map with find and
// end); throwMissingKey(text) when there is none. Changes nothing; as
// thread-safe as the container's own find.
template <class Map, class Key>
auto& checkedAt(Map& map, Key const& key, char const* text = MISSING_KEY_TEXT) {
  auto const found = map.find(key);
  if (found == map.end()) {
    throwMissingKey(text);
  }
  return found->second;
}

}  // namespace qor::independent

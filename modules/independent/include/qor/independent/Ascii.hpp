#pragma once

#include <string>
#include <string_view>

namespace qor::independent {

// Lower-cases the letters A to Z only, as the C library does in the default
// locale, whatever locale the process has set.
inline char toLowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A copy of text with toLowerAscii applied to every byte.
inline std::string toLowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = toLowerAscii(c);
  return lowered;
}

// True when text, lower-cased as above, equals lowerCase.
inline bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lowerCase) {
  if (text.size() != lowerCase.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (toLowerAscii(text[i]) != lowerCase[i]) return false;
  }
  return true;
}

}  // namespace qor::independent

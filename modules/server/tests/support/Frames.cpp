/*
 * Turns the table notation of frames into bytes and back. bytes() walks the text once: it skips
 * separators, copies quoted text byte for byte and reads hex digits two at a time. hex() writes
 * each byte as a lower-case pair, and padded() extends a header with zeros.
 */
#include "Frames.hpp"

#include <cstdio>
#include <stdexcept>

namespace qor::lrplugin::testing {

namespace {

// The value of one hex digit of either case; -1 for any other character, which bytes() rejects.
int _digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Frame bytes(std::string_view notation) {
  Frame frame;
  std::size_t i = 0;
  while (i < notation.size()) {
    char const c = notation[i];
    if (c == ' ' || c == '|' || c == '\n') {
      ++i;
    } else if (c == '\'') {
      // The text has no escape, so the next quote always ends it and quoted text cannot hold a
      // quote.
      std::size_t const end = notation.find('\'', i + 1);
      if (end == std::string_view::npos) {
        throw std::invalid_argument("unterminated text in frame notation");
      }
      frame.insert(frame.end(), notation.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                   notation.begin() + static_cast<std::ptrdiff_t>(end));
      i = end + 1;
    } else {
      int const high = _digit(c);
      // A digit must have a partner: "1e0" throws at position 2.
      int const low = i + 1 < notation.size() ? _digit(notation[i + 1]) : -1;
      if (high < 0 || low < 0) {
        throw std::invalid_argument("bad frame notation at " + std::to_string(i) + ": " +
                                    std::string(notation));
      }
      frame.push_back(static_cast<unsigned char>(high * 16 + low));
      i += 2;
    }
  }
  return frame;
}

std::string hex(Frame const& frame) {
  std::string text;
  for (unsigned char b : frame) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02x", b);
    if (!text.empty()) text += ' ';
    text += pair;
  }
  return text;
}

Frame padded(Frame header, std::size_t size) {
  // A `size` below the header's length cuts the header down to `size`.
  header.resize(size, 0);
  return header;
}

}  // namespace qor::lrplugin::testing

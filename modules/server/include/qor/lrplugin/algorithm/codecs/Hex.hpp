#pragma once

// The hex framing of the HTTP bodies in both directions: the characters
// backslash and lower-case x, then two hex digits per frame byte, high
// nibble first. Stateless; every function may run on any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace qor::lrplugin::algorithm::codecs::hex {

// The two characters in front of every hex body.
inline constexpr std::string_view PREFIX = "\\x";

// Written digits, always lower case.
inline constexpr char encodingTable[] = "0123456789abcdef";

// The value of every ASCII character as a hex digit: "0"-"9", "A"-"F" and
// "a"-"f" give 0 to 15, every other character NOT_A_DIGIT.
inline constexpr std::uint8_t NOT_A_DIGIT = 0xff;
inline constexpr std::array<std::uint8_t, 128> decodeTable = [] {
  std::array<std::uint8_t, 128> table{};
  table.fill(NOT_A_DIGIT);
  for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 6; ++i) {
    table['A' + i] = static_cast<std::uint8_t>(10 + i);
    table['a' + i] = static_cast<std::uint8_t>(10 + i);
  }
  return table;
}();

// The number of frame bytes of a body of `bodyLength` characters: the digit
// pairs after the prefix; a last unpaired digit does not count.
constexpr std::size_t decodedLength(std::size_t bodyLength) {
  return bodyLength < PREFIX.size() ? 0 : (bodyLength - PREFIX.size()) / 2;
}

// Writes the bytes of the body [first, last) to `out` (room for
// decodedLength bytes) and returns the end of what it wrote. Throws
// std::runtime_error "Input is not hex format" when the body does not begin
// with the prefix, and "Input holds a character that is not a hex digit" for
// any other character after it, a last unpaired one included; a last
// unpaired digit is ignored.
template <class CharIt, class ByteIt>
ByteIt decode(CharIt first, CharIt last, ByteIt out);

// Writes the prefix and two lower-case digits per byte of [first, last) to
// `out` and returns the end of what it wrote. An empty range gives the
// prefix alone.
template <class ByteIt, class CharIt>
CharIt encode(ByteIt first, ByteIt last, CharIt out) {
  for (char const c : PREFIX) *out++ = c;
  for (; first != last; ++first) {
    auto const byte = static_cast<std::uint8_t>(*first);
    *out++ = encodingTable[byte >> 4];
    *out++ = encodingTable[byte & 0x0f];
  }
  return out;
}

namespace detail {
inline std::uint8_t digit(char c) {
  auto const code = static_cast<unsigned char>(c);
  return code < decodeTable.size() ? decodeTable[code] : NOT_A_DIGIT;
}
}  // namespace detail

template <class CharIt, class ByteIt>
ByteIt decode(CharIt first, CharIt last, ByteIt out) {
  for (char const c : PREFIX) {
    if (first == last || *first != c) throw std::runtime_error("Input is not hex format");
    ++first;
  }
  while (first != last) {
    std::uint8_t const high = detail::digit(*first++);
    bool const paired = first != last;
    std::uint8_t const low = paired ? detail::digit(*first++) : 0;
    if (high == NOT_A_DIGIT || low == NOT_A_DIGIT) {
      throw std::runtime_error("Input holds a character that is not a hex digit");
    }
    if (paired) *out++ = static_cast<std::uint8_t>((high << 4) | low);
  }
  return out;
}

}  // namespace qor::lrplugin::algorithm::codecs::hex

#pragma once

// The reading primitives of the request parser. A FrameReader reads one
// payload from a read position that it advances past what it consumed; every
// failure throws std::runtime_error with the exact text of RequestParserTexts.
// A count read from the frame never sizes storage before it has been checked
// against the bytes that remain, and strings and lists are copied at once.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "RequestParserTexts.hpp"

namespace qor::lrplugin::request_handling::detail {

static_assert(std::endian::native == std::endian::little,
              "frames are little-endian and are copied as they are");

class FrameReader {
 public:
  FrameReader(std::vector<unsigned char> const& frame, std::size_t position)
      : data_(frame.data()), size_(frame.size()), position_(position < size_ ? position : size_) {}

  std::size_t position() const noexcept { return position_; }
  std::size_t remaining() const noexcept { return size_ - position_; }

  // A 4-byte little-endian value: u32, i32 or f32.
  template <class T>
  T value() {
    static_assert(sizeof(T) == 4 && std::is_trivially_copyable_v<T>);
    if (remaining() < sizeof(T)) {
      throw std::runtime_error(texts::expectedValue(sizeof(T)));
    }
    T result;
    std::memcpy(&result, data_ + position_, sizeof(T));
    position_ += sizeof(T);
    return result;
  }

  // One byte taken unchanged.
  std::uint8_t byte() {
    if (remaining() < 1) {
      throw std::runtime_error(std::string(texts::kExpectedOneByte));
    }
    return data_[position_++];
  }

  // One byte; every value but 0 is true.
  bool boolean() {
    if (remaining() < 1) {
      throw std::runtime_error(std::string(texts::kExpectedBool));
    }
    return data_[position_++] != 0;
  }

  // A u32 length and that many bytes, taken as they are. Length 0 is an
  // error unless `allowEmpty`, and so is a NUL byte: every string of the
  // protocol is a path, a name or a text, and a NUL would cut it short
  // wherever it reaches a C interface.
  std::string string(bool allowEmpty) {
    std::uint32_t const length = value<std::uint32_t>();
    if (length == 0) {
      if (allowEmpty) {
        return std::string();
      }
      throw std::runtime_error(std::string(texts::kExpectedStringLength));
    }
    if (remaining() < length) {
      throw std::runtime_error(std::string(texts::kExpectedString));
    }
    std::string result(reinterpret_cast<char const*>(data_ + position_), length);
    if (std::size_t const nul = result.find('\0'); nul != std::string::npos) {
      throw std::runtime_error(texts::stringWithNul(position_ + nul));
    }
    position_ += length;
    return result;
  }

  // A u32 count and that many 4-byte values (i32 or u32).
  template <class T>
  std::vector<T> list() {
    static_assert(sizeof(T) == 4);
    return _copyList<T>(texts::kExpectedListOfValues);
  }

  // A u32 count and that many bytes, each a value of T.
  template <class T = std::uint8_t>
  std::vector<T> listOfOneByte() {
    static_assert(sizeof(T) == 1);
    return _copyList<T>(texts::kExpectedListOfBytes);
  }

  // A u32 count and that many non-empty strings.
  std::vector<std::string> listOfString() {
    std::uint32_t const count = checkedCount(4, texts::kExpectedListOfStrings);
    std::vector<std::string> result;
    result.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      result.push_back(string(/*allowEmpty=*/false));
    }
    return result;
  }

  // A u32 count of items of at least `minimumItemSize` bytes each; fails with
  // `lead` and the position when the remaining bytes cannot hold them.
  std::uint32_t checkedCount(std::size_t minimumItemSize, std::string_view lead) {
    std::uint32_t const count = value<std::uint32_t>();
    if (static_cast<std::uint64_t>(count) * minimumItemSize > remaining()) {
      _failAtPosition(lead);
    }
    return count;
  }

 private:
  template <class T>
  std::vector<T> _copyList(std::string_view lead) {
    std::uint32_t const count = checkedCount(sizeof(T), lead);
    std::vector<T> result(count);
    if (count != 0) {
      std::memcpy(result.data(), data_ + position_, count * sizeof(T));
      position_ += count * sizeof(T);
    }
    return result;
  }

  // The position in decimal and, when two bytes remain there, those two.
  [[noreturn]] void _failAtPosition(std::string_view lead) const {
    throw std::runtime_error(
        remaining() >= 2
            ? texts::failedAtWithBuffer(lead, position_, data_[position_], data_[position_ + 1])
            : texts::failedAt(lead, position_));
  }

  unsigned char const* data_;
  std::size_t size_;
  std::size_t position_;
};

}  // namespace qor::lrplugin::request_handling::detail

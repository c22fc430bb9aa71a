#pragma once

// The two passes of the response writer over the same payload description:
// PayloadSize adds up the bytes, PayloadWriter writes them into a frame that
// was sized from that sum. Both offer the same calls, so a payload is written
// exactly as it was measured.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "ResponseWriterTexts.hpp"

namespace qor::lrplugin::request_handling::detail {

static_assert(std::endian::native == std::endian::little,
              "frames are little-endian and are copied as they are");

// The u32 count of a list or string.
inline std::uint32_t wireCount(std::size_t count) {
  if (count > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error(std::string(texts::kListTooLong));
  }
  return static_cast<std::uint32_t>(count);
}

class PayloadSize {
 public:
  template <class T>
  void value(T) {
    static_assert(sizeof(T) == 4);
    bytes_ += 4;
  }
  void boolean(bool) { bytes_ += 1; }
  void byte(std::uint8_t) { bytes_ += 1; }
  void count(std::size_t) { bytes_ += 4; }
  void string(std::string const& text) { bytes_ += 4 + text.size(); }
  template <class T>
  void values(std::vector<T> const& items) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 1);
    bytes_ += 4 + items.size() * sizeof(T);
  }

  std::size_t bytes() const noexcept { return bytes_; }

 private:
  std::size_t bytes_ = 0;
};

class PayloadWriter {
 public:
  PayloadWriter(std::vector<unsigned char>& frame, std::size_t position)
      : data_(frame.data()), size_(frame.size()), position_(position) {}

  template <class T>
  void value(T item) {
    static_assert(sizeof(T) == 4 && std::is_trivially_copyable_v<T>);
    _check(sizeof(T), texts::kValueOverrun);
    std::memcpy(data_ + position_, &item, sizeof(T));
    position_ += sizeof(T);
  }
  void boolean(bool flag) {
    _check(1, texts::kBoolOverrun);
    data_[position_++] = flag ? 1 : 0;
  }
  void byte(std::uint8_t item) {
    _check(1, texts::kByteOverrun);
    data_[position_++] = item;
  }
  void count(std::size_t items) { value(wireCount(items)); }
  void string(std::string const& text) {
    count(text.size());
    _copy(text.data(), text.size(), texts::kByteOverrun);
  }
  // A list of 4-byte values, or of one-byte values.
  template <class T>
  void values(std::vector<T> const& items) {
    static_assert((sizeof(T) == 4 || sizeof(T) == 1) && std::is_trivially_copyable_v<T>);
    count(items.size());
    _copy(items.data(), items.size() * sizeof(T),
          sizeof(T) == 4 ? texts::kValueOverrun : texts::kByteOverrun);
  }

  std::size_t position() const noexcept { return position_; }

 private:
  void _check(std::size_t bytes, std::string_view overrun) const {
    if (bytes > size_ - position_) {
      throw std::runtime_error(std::string(overrun));
    }
  }
  void _copy(void const* source, std::size_t bytes, std::string_view overrun) {
    _check(bytes, overrun);
    if (bytes != 0) {
      std::memcpy(data_ + position_, source, bytes);
      position_ += bytes;
    }
  }

  unsigned char* data_;
  std::size_t size_;
  std::size_t position_;
};

}  // namespace qor::lrplugin::request_handling::detail

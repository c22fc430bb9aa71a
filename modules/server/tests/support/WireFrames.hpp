#pragma once

// The plug-in's side of the wire, for programs that speak to search-backend
// from outside over HTTP (the end-to-end tests, the benchmarks): request
// frames built and answers read here, with no class of the server's own.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "HttpClient.hpp"

namespace qor::lrplugin::testing {

using Ids = std::vector<std::int32_t>;

// A request frame: version 30, the type, then the payload, little-endian.
class Request {
 public:
  explicit Request(std::uint8_t type) : bytes_{30, type} {}

  Request& u8(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  Request& flag(bool value) { return u8(value ? 1 : 0); }
  Request& u32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back((value >> shift) & 0xffu);
    return *this;
  }
  Request& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
  Request& f32(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return u32(bits);
  }
  Request& text(std::string const& value) {
    u32(static_cast<std::uint32_t>(value.size()));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
  }
  Request& ids(Ids const& values) {
    u32(static_cast<std::uint32_t>(values.size()));
    for (std::int32_t value : values) i32(value);
    return *this;
  }
  Request& times(std::vector<std::uint32_t> const& values) {
    u32(static_cast<std::uint32_t>(values.size()));
    for (std::uint32_t value : values) u32(value);
    return *this;
  }
  Request& texts(std::vector<std::string> const& values) {
    u32(static_cast<std::uint32_t>(values.size()));
    for (std::string const& value : values) text(value);
    return *this;
  }
  Request& raw(std::vector<std::uint8_t> const& values) {
    bytes_.insert(bytes_.end(), values.begin(), values.end());
    return *this;
  }

  std::vector<std::uint8_t> const& bytes() const { return bytes_; }
  // The HTTP body: "\x" and two lower-case hex digits a byte.
  std::string body() const { return hexBody(bytes_); }

  static std::string hexBody(std::vector<std::uint8_t> const& bytes) {
    static char const digits[] = "0123456789abcdef";
    std::string text = "\\x";
    for (std::uint8_t byte : bytes) {
      text += digits[byte >> 4];
      text += digits[byte & 0xfu];
    }
    return text;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// An answer: the HTTP status and body and, for a response frame (mark 23),
// its type and payload.
struct Answer {
  int http = 0;
  std::string body;
  bool frame = false;
  std::uint8_t type = 0;
  std::vector<std::uint8_t> payload;
};

inline Answer decodeAnswer(Reply const& reply) {
  Answer answer{reply.status, reply.body, false, 0, {}};
  std::string const& body = reply.body;
  if (reply.status != 200 || body.size() < 6 || body.compare(0, 2, "\\x") != 0 ||
      body.size() % 2 != 0) {
    return answer;
  }
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 2; i < body.size(); i += 2) {
    auto const digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;  // upper case included: the server writes lower case
    };
    int const high = digit(body[i]);
    int const low = digit(body[i + 1]);
    if (high < 0 || low < 0) return answer;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  if (bytes[0] != 23) return answer;
  answer.frame = true;
  answer.type = bytes[1];
  answer.payload.assign(bytes.begin() + 2, bytes.end());
  return answer;
}

// Reads a payload; a read past its end marks the reader broken and yields
// zeros, so a test checks whole() once at the end.
class Payload {
 public:
  explicit Payload(Answer const& answer) : bytes_(answer.payload) {}

  std::uint8_t u8() {
    if (!have(1)) return 0;
    return bytes_[position_++];
  }
  bool flag() { return u8() != 0; }
  std::uint32_t u32() {
    if (!have(4)) return 0;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{bytes_[position_++]} << (8 * i);
    return value;
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  float f32() {
    std::uint32_t const bits = u32();
    float value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
  }
  std::string text() {
    std::uint32_t const size = u32();
    if (!have(size)) return {};
    std::string value(bytes_.begin() + static_cast<std::ptrdiff_t>(position_),
                      bytes_.begin() + static_cast<std::ptrdiff_t>(position_ + size));
    position_ += size;
    return value;
  }
  // A count, checked against the bytes left at `least` bytes an element.
  std::uint32_t count(std::size_t least) {
    std::uint32_t const value = u32();
    if (!have(std::size_t{value} * least)) return 0;
    return value;
  }
  // A list: its count, checked against the bytes left (an element takes at
  // least 4 bytes, a byte 1), then its elements.
  template <class T>
  std::vector<T> list(T (Payload::*element)()) {
    std::vector<T> values(count(sizeof(T) == 1 ? 1 : 4));
    for (T& value : values) value = (this->*element)();
    return values;
  }
  Ids ids() { return list(&Payload::i32); }
  std::vector<std::string> texts() { return list(&Payload::text); }
  std::vector<float> floats() { return list(&Payload::f32); }
  std::vector<std::uint32_t> counts() { return list(&Payload::u32); }
  std::vector<std::uint8_t> bytes() { return list(&Payload::u8); }

  // Every byte read, none missing.
  bool whole() const { return !broken_ && position_ == bytes_.size(); }

 private:
  bool have(std::size_t size) {
    if (broken_ || bytes_.size() - position_ < size) {
      broken_ = true;
      return false;
    }
    return true;
  }

  std::vector<std::uint8_t> const& bytes_;
  std::size_t position_ = 0;
  bool broken_ = false;
};

}  // namespace qor::lrplugin::testing

#pragma once

#include <cstdint>
#include <string>

namespace qor::raw {

// Failure while walking a DNG file's structure. Deliberately not a standard
// exception: the DNG reader reports it by its numeric code ("Dng Exception: "
// + code) where it expects it, and as an unspecified error elsewhere.
class DngError {
 public:
  static constexpr std::int32_t unknown = 100000;
  static constexpr std::int32_t badFormat = 100006;
  static constexpr std::int32_t openFile = 100008;
  static constexpr std::int32_t readFile = 100009;

  DngError(std::int32_t code, std::string text) : code_(code), text_(std::move(text)) {}
  std::int32_t code() const noexcept { return code_; }
  const std::string& text() const noexcept { return text_; }

 private:
  std::int32_t code_;
  std::string text_;
};

}  // namespace qor::raw

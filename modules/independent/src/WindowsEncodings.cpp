/*
 * Conversions between UTF-8, the current encoding and UTF-16 wide strings. In this build each one
 * throws std::runtime_error with a message naming the function, and no conversion is made.
 */
#include "qor/independent/WindowsEncodings.hpp"

#include <stdexcept>

#include "IndependentTexts.hpp"

namespace qor::independent::windowsencodings {

std::string utf8ToCurrentEncoding(const std::string&) {
  throw std::runtime_error(std::string(texts::kUtf8ToCurrentEncoding));
}

std::string currentEncodingToUtf8(const std::string&) {
  throw std::runtime_error(std::string(texts::kCurrentEncodingToUtf8));
}

std::wstring utf8ToUtf16Wstring(const std::string&) {
  throw std::runtime_error(std::string(texts::kUtf8ToUtf16Wstring));
}

std::string utf16WstringToUtf8(const std::wstring&) {
  throw std::runtime_error(std::string(texts::kUtf16WstringToUtf8));
}

}  // namespace qor::independent::windowsencodings

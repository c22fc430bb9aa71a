#pragma once

#include <string>

#include "qor/independent/Export.hpp"

// Text-encoding conversions that exist only on Windows. Here each one always
// throws std::runtime_error "<function name>() not supported for the current OS".
namespace qor::independent::windowsencodings {

QOR_INDEPENDENT_API std::string utf8ToCurrentEncoding(const std::string& text);
QOR_INDEPENDENT_API std::string currentEncodingToUtf8(const std::string& text);
QOR_INDEPENDENT_API std::wstring utf8ToUtf16Wstring(const std::string& text);
QOR_INDEPENDENT_API std::string utf16WstringToUtf8(const std::wstring& text);

}  // namespace qor::independent::windowsencodings

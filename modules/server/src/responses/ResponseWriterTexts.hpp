#pragma once

// The exact texts of the response writer.

namespace qor::lrplugin::request_handling::texts {

// clang-format off
inline constexpr char const* NO_WRITER       = "ResponseWriter::writeResponse: no writer for response type ";
inline constexpr char const* VALUE_OVERRUN   = "ResponseWriter: _writeValue: position + sizeof(T) > buffer.size()";
inline constexpr char const* BOOL_OVERRUN    = "ResponseWriter: _writeBool: position >= buffer.size()";
inline constexpr char const* BYTE_OVERRUN    = "ResponseWriter: _writeOneByte: position >= buffer.size()";
inline constexpr char const* LIST_TOO_LONG   = "ResponseWriter: a list or string has more than 4294967295 elements";
// clang-format on

}  // namespace qor::lrplugin::request_handling::texts

/*
 * String views with static storage; the payload writer and writeResponse turn them into
 * std::string for their exception messages.
 */
#pragma once

// The exact texts of the response writer.

#include <string_view>

namespace qor::lrplugin::request_handling::texts {

// clang-format off
inline constexpr std::string_view kNoWriter     = "ResponseWriter::writeResponse: no writer for response type ";
inline constexpr std::string_view kValueOverrun = "ResponseWriter: _writeValue: position + sizeof(T) > buffer.size()";
inline constexpr std::string_view kBoolOverrun  = "ResponseWriter: _writeBool: position >= buffer.size()";
inline constexpr std::string_view kByteOverrun  = "ResponseWriter: _writeOneByte: position >= buffer.size()";
// 4294967295 is the largest u32, the limit wireCount enforces.
inline constexpr std::string_view kListTooLong  = "ResponseWriter: a list or string has more than 4294967295 elements";
// clang-format on

}  // namespace qor::lrplugin::request_handling::texts

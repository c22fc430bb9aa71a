#pragma once

// The exact texts of the request parser: its log lines (behind the prefix
// "[in RequestParser::<function>:<line>] ") and the messages of its reading
// primitives, which reach the log behind PARSING_ERROR.

namespace qor::lrplugin::request_handling::texts {

// clang-format off
inline constexpr char const* LOG_SCOPE                = "RequestParser";

// Frame header
inline constexpr char const* FRAME_TOO_SHORT          = "parsing error. Expected version and request type.";
inline constexpr char const* VERSION_BEFORE           = "Version in request (";
inline constexpr char const* VERSION_AFTER            = ") is higher than expected (";
inline constexpr char const* VERSION_END              = ")";
inline constexpr char const* UNKNOWN_TYPE             = "unknown request type: ";

// Payloads shorter than their type's minimum
inline constexpr char const* EXPECTED_MORE_BUFFER     = "parsing error. Expected more buffer";
inline constexpr char const* EXPECTED_MORE_BYTES      = "parsing error. Expected more bytes";
inline constexpr char const* EXPECTED_NUMBER_OF_PHOTOS = "parsing error. Expected number of photos";

// Any failure while reading a payload: this, then the failure's message
inline constexpr char const* PARSING_ERROR            = "parsing error: ";

// Photo entries
inline constexpr char const* EXPECTED_ORIENTATION_AND_ALIAS = "parsing error. Expected exifOrientation and length of alias list";
inline constexpr char const* EXPECTED_ORIENTATION     = "parsing error. Expected exifOrientation";
inline constexpr char const* EXPECTED_CROP_AT         = "parsing error. Expected croping information at position ";

// Reading primitives
inline constexpr char const* EXPECTED_VALUE_BEFORE    = "RequestParser: parsing error. Expected ";
inline constexpr char const* EXPECTED_VALUE_AFTER     = " byte value";
inline constexpr char const* EXPECTED_ONE_BYTE        = "RequestParser: parsing error. Expected one byte value";
inline constexpr char const* EXPECTED_BOOL            = "RequestParser: parsing error. Expected bool";
inline constexpr char const* EXPECTED_STRING_LENGTH   = "RequestParser: parsing error. Expected length of string";
inline constexpr char const* EXPECTED_STRING          = "RequestParser: parsing error. Expected string";
inline constexpr char const* STRING_WITH_NUL          = "RequestParser: parsing error. NUL byte in string at ";
inline constexpr char const* EXPECTED_LIST_OF_VALUES  = "parsing error. Expected list of values at position ";
inline constexpr char const* EXPECTED_LIST_OF_BYTES   = "parsing error. Expected list of one byte values at position ";
inline constexpr char const* EXPECTED_LIST_OF_STRINGS = "parsing error. Expected list of string at position ";
inline constexpr char const* EXPECTED_LIST_OF_LISTS   = "parsing error. Expected list of lists at position ";
inline constexpr char const* BUFFER_BEFORE            = " ( buffer ";
inline constexpr char const* BUFFER_AFTER             = " ...)";
// clang-format on

}  // namespace qor::lrplugin::request_handling::texts

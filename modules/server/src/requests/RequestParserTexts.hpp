#pragma once

// The exact texts of the request parser: its log lines (behind the prefix
// "[in RequestParser::<function>:<line>] ") and the messages of its reading
// primitives, which reach the log behind kParsingError.

#include <cstddef>
#include <string>
#include <string_view>

#include "Joined.hpp"

namespace qor::lrplugin::request_handling::texts {

// clang-format off
inline constexpr std::string_view kLogScope                    = "RequestParser";

// Frame header
inline constexpr std::string_view kFrameTooShort               = "parsing error. Expected version and request type.";
inline constexpr std::string_view kUnknownType                 = "unknown request type: ";

// Payloads shorter than their type's minimum
inline constexpr std::string_view kExpectedMoreBuffer          = "parsing error. Expected more buffer";
inline constexpr std::string_view kExpectedMoreBytes           = "parsing error. Expected more bytes";
inline constexpr std::string_view kExpectedNumberOfPhotos      = "parsing error. Expected number of photos";

// Any failure while reading a payload: this, then the failure's message
inline constexpr std::string_view kParsingError                = "parsing error: ";

// Photo entries
inline constexpr std::string_view kExpectedOrientationAndAlias = "parsing error. Expected exifOrientation and length of alias list";
inline constexpr std::string_view kExpectedOrientation         = "parsing error. Expected exifOrientation";
inline constexpr std::string_view kExpectedCropAt              = "parsing error. Expected croping information at position ";

// Reading primitives
inline constexpr std::string_view kExpectedOneByte             = "RequestParser: parsing error. Expected one byte value";
inline constexpr std::string_view kExpectedBool                = "RequestParser: parsing error. Expected bool";
inline constexpr std::string_view kExpectedStringLength        = "RequestParser: parsing error. Expected length of string";
inline constexpr std::string_view kExpectedString              = "RequestParser: parsing error. Expected string";
inline constexpr std::string_view kExpectedListOfValues        = "parsing error. Expected list of values at position ";
inline constexpr std::string_view kExpectedListOfBytes         = "parsing error. Expected list of one byte values at position ";
inline constexpr std::string_view kExpectedListOfStrings       = "parsing error. Expected list of string at position ";
inline constexpr std::string_view kExpectedListOfLists         = "parsing error. Expected list of lists at position ";

// The texts with values, whole.
inline std::string versionTooHigh(unsigned version, unsigned expected) {
  return joined("Version in request (", std::to_string(version), ") is higher than expected (",
                std::to_string(expected), ")");
}
inline std::string expectedValue(std::size_t bytes) {
  return joined("RequestParser: parsing error. Expected ", std::to_string(bytes), " byte value");
}
inline std::string stringWithNul(std::size_t position) {
  return joined("RequestParser: parsing error. NUL byte in string at ", std::to_string(position));
}
// A list that does not fit: its lead, the position, and the two bytes there
// when two remain.
inline std::string failedAt(std::string_view lead, std::size_t position) {
  return joined(lead, std::to_string(position));
}
inline std::string failedAtWithBuffer(std::string_view lead, std::size_t position,
                                      unsigned first, unsigned second) {
  return joined(failedAt(lead, position), " ( buffer ", std::to_string(first), " ",
                std::to_string(second), " ...)");
}
// clang-format on

}  // namespace qor::lrplugin::request_handling::texts

#pragma once

#include <string>
#include <string_view>

// Every text libqor-independent must say exactly, one block per concern. A
// text that ends in a value is written up to that value; a text with a value
// inside it is a function that returns the whole text.
namespace qor::independent::texts {

// File lists.
inline constexpr std::string_view kFileSystemErrorPrefix = "BoostFileSystemError: ";

// Option scanner; each message is one line on standard error.
inline constexpr std::string_view kInvalidOption = "Invalid option: ";
inline constexpr std::string_view kUnrecognizedOption = "Unrecognized option: ";
inline std::string optionRequiresArgument(char option) {
  return "Option requires an argument. (-" + std::string(1, option) + ")";
}

// File URIs.
inline constexpr std::string_view kSchemeSeparator = "://";
inline constexpr std::string_view kFileScheme = "file";
inline constexpr std::string_view kFileUriPrefix = "file://";
inline constexpr std::string_view kLocalHost = "localhost";
inline constexpr std::string_view kUriInvalid = "_trySplitUri: URI is invalid: ";
inline constexpr std::string_view kNotFileUri = "fileUriToPath: URI is not a file URI: ";
inline constexpr std::string_view kInvalidEncoding = "_hexToByte: invalid encoding: ";
inline constexpr std::string_view kNulInUri = "fileUriToPath: URI encodes a NUL byte: ";

// Windows-only encodings.
inline constexpr std::string_view kUtf8ToCurrentEncoding =
    "utf8ToCurrentEncoding() not supported for the current OS";
inline constexpr std::string_view kCurrentEncodingToUtf8 =
    "currentEncodingToUtf8() not supported for the current OS";
inline constexpr std::string_view kUtf8ToUtf16Wstring =
    "utf8ToUtf16Wstring() not supported for the current OS";
inline constexpr std::string_view kUtf16WstringToUtf8 =
    "utf16WstringToUtf8() not supported for the current OS";

}  // namespace qor::independent::texts

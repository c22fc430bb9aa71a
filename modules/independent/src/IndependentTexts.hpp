#pragma once

#include <string_view>

// Every text libqor-independent must say exactly, one block per concern.
namespace qor::independent::texts {

// File lists.
inline constexpr std::string_view kFileSystemErrorPrefix = "BoostFileSystemError: ";

// Option scanner; each message is one line on standard error.
inline constexpr std::string_view kInvalidOption = "Invalid option: ";
inline constexpr std::string_view kUnrecognizedOption = "Unrecognized option: ";
inline constexpr std::string_view kOptionRequiresArgument = "Option requires an argument. (-";
inline constexpr std::string_view kOptionRequiresArgumentEnd = ")";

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
inline constexpr const char* kUtf8ToCurrentEncoding =
    "utf8ToCurrentEncoding() not supported for the current OS";
inline constexpr const char* kCurrentEncodingToUtf8 =
    "currentEncodingToUtf8() not supported for the current OS";
inline constexpr const char* kUtf8ToUtf16Wstring =
    "utf8ToUtf16Wstring() not supported for the current OS";
inline constexpr const char* kUtf16WstringToUtf8 =
    "utf16WstringToUtf8() not supported for the current OS";

}  // namespace qor::independent::texts

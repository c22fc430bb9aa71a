#pragma once

// Every text the logging library writes or throws, in one place. Stored log
// files and their readers depend on these byte for byte.

#include <string_view>

namespace qor::logging::texts {

// clang-format off

inline constexpr std::string_view kTagError  = "[ ### ERROR ### ]";
inline constexpr std::string_view kTagStatus = "[STATUS]";
inline constexpr std::string_view kTagInfo   = "[INFO]";
inline constexpr std::string_view kTagDebug  = "[DEBUG]";
inline constexpr std::string_view kTagOther  = "";

inline constexpr std::string_view kSeparator   = " - ";
inline constexpr std::string_view kIndentLevel = "    ";
inline constexpr char kTimeFormat[]            = "%Y-%m-%d %H:%M:%S";

inline constexpr std::string_view kFileIndexSeparator = "_";
inline constexpr std::string_view kFileExtension      = ".log";

inline constexpr char kNoLogFileLeft[]   = "Logging: Unable to find a log file";
inline constexpr char kLocalTimeFailed[] = "Logging: Unable to convert the time";

// After the count of lines a repeat limit held back.
inline constexpr std::string_view kHeldBack = " similar lines held back";

inline constexpr std::string_view kVersionMajor = "1";
inline constexpr std::string_view kVersionBuild = "8685";

// clang-format on

}  // namespace qor::logging::texts

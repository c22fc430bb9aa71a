#pragma once

// Every text the logging library writes or throws, in one place. Stored log
// files and their readers depend on these byte for byte.

#include <cstdint>
#include <string>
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
// A strftime format: a whole literal, so data() ends in a NUL.
inline constexpr std::string_view kTimeFormat  = "%Y-%m-%d %H:%M:%S";

inline constexpr std::string_view kFileIndexSeparator = "_";
inline constexpr std::string_view kFileExtension      = ".log";

inline constexpr std::string_view kNoLogFileLeft   = "Logging: Unable to find a log file";
inline constexpr std::string_view kLocalTimeFailed = "Logging: Unable to convert the time";

inline constexpr std::string_view kVersionMajor = "1";
inline constexpr std::string_view kVersionBuild = "8685";

// clang-format on

// The line that stands for the lines a repeat limit held back.
inline std::string heldBack(std::uint64_t count) {
  return std::to_string(count) + " similar lines held back";
}

}  // namespace qor::logging::texts

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qor/logging/LogMsgType.hpp"

namespace qor::logging {

// The tag written for `type`; empty for values other than the four types.
std::string_view logMsgTypeTag(LogMsgType type) noexcept;

// One finished log line for the current local time, ending in "\n".
// Throws std::runtime_error when the clock cannot be converted to local time.
std::string formatLogLine(std::string_view text, std::uint32_t indent, LogMsgType type);

// baseName + "_" + index + ".log"; the base name is a literal path prefix.
std::string createLogFileName(const std::string& baseName, std::uint32_t index);

}  // namespace qor::logging

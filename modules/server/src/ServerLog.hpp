#pragma once

#include <string_view>

// The server's log lines: errors go to the stream "err" behind the call-site
// prefix "[in <scope>::<function>:<line>] ", information to "log" without
// one; both at indent 0. An error text may come in two parts, which are
// joined. Logging never throws an exception out of here.

namespace qor::lrplugin::detail {

inline constexpr char const* ERROR_STREAM = "err";
inline constexpr char const* INFO_STREAM = "log";

void logError(char const* scope, char const* function, int line, std::string_view text,
              std::string_view more = {}) noexcept;
void logInfo(std::string_view text) noexcept;

}  // namespace qor::lrplugin::detail

#pragma once

#include <memory>
#include <string_view>

// The server's log lines: errors go to the stream "err" behind the call-site
// prefix "[in <scope>::<function>:<line>] ", information to "log" without
// one; both at indent 0. An error text may come in two parts, which are
// joined. Logging never throws an exception out of here. Lines that a client
// can repeat at will (one per connection or per malformed request) go
// through a RepeatLimit of their kind.

namespace qor::logging {
class RepeatLimit;
}

namespace qor::lrplugin::detail {

inline constexpr std::string_view kErrorStream = "err";
inline constexpr std::string_view kInfoStream = "log";

void logError(std::string_view scope, std::string_view function, int line, std::string_view text,
              std::string_view more = {}) noexcept;
void logInfo(std::string_view text) noexcept;

// The same, written only when `limit` admits the line.
void logError(::qor::logging::RepeatLimit& limit, std::string_view scope, std::string_view function,
              int line, std::string_view text, std::string_view more = {}) noexcept;
void logInfo(::qor::logging::RepeatLimit& limit, std::string_view text) noexcept;

// Limits for the lines of one source, one for errors and one for
// information; made by newLineLimits().
struct LineLimits;
std::shared_ptr<LineLimits> newLineLimits();

// While alive, every line logError and logInfo write on this thread goes
// through `limits`: set around the reading of a client's body, so that the
// lines malformed requests cause (in the transport, the frame parser and
// every payload parser) cannot flood the log. Scopes do not nest.
class LimitedLines {
 public:
  explicit LimitedLines(LineLimits& limits) noexcept;
  ~LimitedLines();
  LimitedLines(LimitedLines const&) = delete;
  LimitedLines& operator=(LimitedLines const&) = delete;
};

}  // namespace qor::lrplugin::detail

/*
 * Writes the server's error and information lines through the logging library. A thread-local
 * pointer switches each plain call, while a LimitedLines scope is alive on that thread, to the
 * RepeatLimit overloads with that scope's pair of limits. Error lines are composed here with the
 * call-site prefix. Any exception from composing or logging is caught and dropped, so callers
 * never see one. The pointer is per thread, so one client's limits never damp lines written on
 * another thread.
 */
#include "ServerLog.hpp"

#include <string>

#include "qor/logging/Logging.hpp"
#include "qor/logging/RepeatLimit.hpp"

namespace qor::lrplugin::detail {

struct LineLimits {
  ::qor::logging::RepeatLimit errors;
  ::qor::logging::RepeatLimit infos;
};

namespace {

// The limits of the LimitedLines scope alive on this thread, or null. It does not own them: the
// LineLimits from newLineLimits must outlive the scope that points at it.
thread_local LineLimits* t_limits = nullptr;

std::string _errorLine(std::string_view scope, std::string_view function, int line,
                       std::string_view text, std::string_view more) {
  std::string composed = "[in ";
  composed.append(scope).append("::").append(function).append(":");
  composed.append(std::to_string(line)).append("] ").append(text).append(more);
  return composed;
}

}  // namespace

void logError(std::string_view scope, std::string_view function, int line, std::string_view text,
              std::string_view more) noexcept {
  // Inside a scope, the line goes through that scope's error limit, so repeated malformed requests
  // are damped rather than written one by one.
  if (t_limits != nullptr) return logError(t_limits->errors, scope, function, line, text, more);
  try {
    qor::logging::log(_errorLine(scope, function, line, text, more), std::string(kErrorStream),
                      /*indent=*/0, qor::logging::LogMsgType::Error);
  } catch (...) {
    // Out of memory while composing the line: the line is lost, the caller's
    // answer is not.
  }
}

void logInfo(std::string_view text) noexcept {
  if (t_limits != nullptr) return logInfo(t_limits->infos, text);
  try {
    qor::logging::log(std::string(text), std::string(kInfoStream), /*indent=*/0,
                      qor::logging::LogMsgType::Info);
  } catch (...) {
  }
}

void logError(::qor::logging::RepeatLimit& limit, std::string_view scope, std::string_view function,
              int line, std::string_view text, std::string_view more) noexcept {
  try {
    qor::logging::log(limit, _errorLine(scope, function, line, text, more),
                      std::string(kErrorStream), /*indent=*/0, qor::logging::LogMsgType::Error);
  } catch (...) {
  }
}

void logInfo(::qor::logging::RepeatLimit& limit, std::string_view text) noexcept {
  try {
    qor::logging::log(limit, std::string(text), std::string(kInfoStream), /*indent=*/0,
                      qor::logging::LogMsgType::Info);
  } catch (...) {
  }
}

std::shared_ptr<LineLimits> newLineLimits() { return std::make_shared<LineLimits>(); }

// The pointer is overwritten, not stacked, so a second scope on the same thread replaces the
// first.
LimitedLines::LimitedLines(LineLimits& limits) noexcept { t_limits = &limits; }

// This resets to null rather than to any earlier value, so ending an inner scope would also end
// the outer scope's limiting.
LimitedLines::~LimitedLines() { t_limits = nullptr; }

}  // namespace qor::lrplugin::detail

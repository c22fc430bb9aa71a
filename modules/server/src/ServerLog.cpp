#include "ServerLog.hpp"

#include <string>

#include "qor/logging/Logging.hpp"

namespace qor::lrplugin::detail {

void logError(char const* scope, char const* function, int line, std::string_view text,
              std::string_view more) noexcept {
  try {
    std::string composed =
        "[in " + std::string(scope) + "::" + function + ":" + std::to_string(line) + "] ";
    composed.append(text).append(more);
    qor::logging::log(composed, ERROR_STREAM, 0, qor::logging::LogMsgType::Error);
  } catch (...) {
    // Out of memory while composing the line: the line is lost, the caller's
    // answer is not.
  }
}

void logInfo(std::string_view text) noexcept {
  try {
    qor::logging::log(std::string(text), INFO_STREAM, 0, qor::logging::LogMsgType::Info);
  } catch (...) {
  }
}

}  // namespace qor::lrplugin::detail

/*
 * Forwards database log lines at debug, info or error level to the shared logger, each on the same
 * stream with the caller's indent.
 */
#include "qor/tessiv/engine/database/sqlite/DatabaseLog.hpp"

#include "qor/logging/Logging.hpp"

namespace qor::tessiv::engine::database::sqlite {

namespace {
// Builds the stream name once, on first call, and hands every later call the same string.
std::string const& _stream() {
  static std::string const stream(texts::kLogStream);
  return stream;
}
}  // namespace

void logDebug(std::string const& text, unsigned indent) {
  qor::logging::log(text, _stream(), indent, qor::logging::LogMsgType::Debug);
}

void logInfo(std::string const& text, unsigned indent) {
  qor::logging::log(text, _stream(), indent, qor::logging::LogMsgType::Info);
}

void logError(std::string const& text, unsigned indent) {
  qor::logging::log(text, _stream(), indent, qor::logging::LogMsgType::Error);
}

}  // namespace qor::tessiv::engine::database::sqlite

#include "DatabaseLog.hpp"

#include "qor/logging/Logging.hpp"
#include "qor/tessiv/engine/database/sqlite/DatabaseTexts.hpp"

namespace qor::tessiv::engine::database::sqlite::detail {

namespace {
std::string const& _stream() {
  static std::string const stream(texts::kLogStream);
  return stream;
}
}  // namespace

void logDebug(std::string const& text) {
  qor::logging::log(text, _stream(), texts::kLogIndent, qor::logging::LogMsgType::Debug);
}

void logError(std::string const& text) {
  qor::logging::log(text, _stream(), texts::kLogIndent, qor::logging::LogMsgType::Error);
}

}  // namespace qor::tessiv::engine::database::sqlite::detail

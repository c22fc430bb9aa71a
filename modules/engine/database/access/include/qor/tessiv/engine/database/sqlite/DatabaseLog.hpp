#pragma once

// Debug, information and error lines on the engine's log stream
// "tessiv_log": the connection's lines at its indent level, and those of
// callers that log beside it (the database updater at level 0). Nothing is
// written while no output is registered under the stream. May be called from
// any thread.

#include <string>

#include "qor/tessiv/engine/database/sqlite/DatabaseTexts.hpp"

namespace qor::tessiv::engine::database::sqlite {

void logDebug(std::string const& text, unsigned indent = texts::kLogIndent);
void logInfo(std::string const& text, unsigned indent = texts::kLogIndent);
void logError(std::string const& text, unsigned indent = texts::kLogIndent);

}  // namespace qor::tessiv::engine::database::sqlite

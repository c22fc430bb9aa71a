#pragma once

#include <string>

namespace qor::tessiv::engine::database::sqlite::detail {

// Debug and error lines of the database road, on its log stream and indent.
void logDebug(std::string const& text);
void logError(std::string const& text);

}  // namespace qor::tessiv::engine::database::sqlite::detail

#pragma once

// How every step of the updater runs its SQL, and its log lines.

#include <string>
#include <vector>

#include "qor/tessiv/engine/database/sqlite/Sqlite3Database.hpp"

namespace qor::tessiv::tools::detail {

using engine::database::sqlite::RawQueryResult;
using engine::database::sqlite::Sqlite3Database;
using engine::database::sqlite::SubQuery;

// Runs the statements through the connection (two or more as one
// transaction, one by itself) and returns the rows of the last. An error text
// in the result becomes TessivException 203 "DatabaseUpdater: " + the
// statements joined by "\n" + ": " + the error text; the connection's own
// exceptions pass unchanged.
RawQueryResult executeSimpleSqlQueries(Sqlite3Database& database,
                                       std::vector<std::string> const& statements);

// The same for statements with bound parameters.
RawQueryResult executeSqlQueries(Sqlite3Database& database, std::vector<SubQuery> statements);

// The updater's own lines on the engine's stream "tessiv_log", at indent 0
// (the connection's lines are indented); nothing when the caller registered
// no such stream.
void logDebug(std::string const& text);
void logError(std::string const& text);

}  // namespace qor::tessiv::tools::detail

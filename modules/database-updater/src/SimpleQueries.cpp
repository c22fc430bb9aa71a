/*
 * Wraps updater statements into the connection's TransactionQueries. An error text in the result
 * becomes a TessivException that names every statement of the run.
 */
#include "SimpleQueries.hpp"

#include <utility>

#include "UpdaterTexts.hpp"
#include "qor/tessiv/engine/database/sqlite/DatabaseLog.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::tools::detail {

using engine::database::sqlite::TransactionQueries;
using error_handling::StatusCodes;
using error_handling::TessivException;

RawQueryResult executeSimpleSqlQueries(Sqlite3Database& database,
                                       std::vector<std::string> const& statements) {
  std::vector<SubQuery> queries;
  // Plain statements each get an empty parameter set, so they take the same path as bound ones.
  queries.reserve(statements.size());
  for (auto const& statement : statements)
    queries.emplace_back(statement, engine::database::sqlite::QueryParameters{});
  return executeSqlQueries(database, std::move(queries));
}

RawQueryResult executeSqlQueries(Sqlite3Database& database, std::vector<SubQuery> statements) {
  TransactionQueries const queries(std::move(statements));
  RawQueryResult result = database.executeQuery(queries);
  // Success is judged only by an empty errorDescription.
  if (result.errorDescription.empty()) return result;
  std::string text;
  // The statements were moved into queries, so their text is read back from there; two statements
  // A and B appear as "A\nB".
  for (std::size_t i = 0; i < queries.queries.size(); ++i) {
    if (i > 0) text += texts::kStatementSeparator;
    text += std::get<0>(queries.queries[i]);
  }
  throw TessivException(StatusCodes::DATABASE_OPERATION_FAILED,
                        texts::updaterFailed(text, result.errorDescription));
}

void logDebug(std::string const& text) {
  engine::database::sqlite::logDebug(text, texts::kLogIndent);
}

void logError(std::string const& text) {
  engine::database::sqlite::logError(text, texts::kLogIndent);
}

}  // namespace qor::tessiv::tools::detail

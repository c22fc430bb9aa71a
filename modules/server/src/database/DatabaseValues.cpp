// The values that travel through the database layer: the exception, the rows
// of a statement, the operation and result bases.

#include <sqlite3.h>

#include <string>

#include "DatabaseTexts.hpp"
#include "PreparedStatement.hpp"
#include "qor/lrplugin/database/DatabaseException.hpp"
#include "qor/lrplugin/database/DatabaseOperation.hpp"
#include "qor/lrplugin/database/DatabaseQuery.hpp"

namespace qor::lrplugin::database {

// what_ is built from the member description_, not from the moved-from parameter. This works only
// if description_ is initialized before what_, which follows the members' declaration order.
DatabaseException::DatabaseException(DatabaseErrorCode code, std::string description)
    : code_(code),
      description_(std::move(description)),
      what_(texts::exceptionWhat(static_cast<std::uint32_t>(code), description_)) {}

DatabaseException::~DatabaseException() = default;

// The pointer stays valid only as long as this exception object lives.
char const* DatabaseException::what() const noexcept { return what_.c_str(); }

DatabaseQueryResult::DatabaseQueryResult(Names const& columnNames, Rows const& rows)
    : columnNames_(columnNames), rows_(rows) {
  // Rows without column names are refused. No rows at all passes, even when there are no names.
  if (!rows_.empty() && columnNames_.empty()) {
    throw DatabaseException(DatabaseErrorCode::UNEXPECTED_RESULT,
                            std::string(texts::kQueryResultWithoutNames));
  }
  for (Row const& row : rows_) {
    // Every row must have exactly one value per column name. For example, with 2 names, a row of 3
    // values throws.
    if (row.size() != columnNames_.size()) {
      throw DatabaseException(DatabaseErrorCode::UNEXPECTED_RESULT,
                              texts::rowsWithOtherColumnCounts(rows_.size(), columnNames_.size()));
    }
  }
}

DatabaseOperation::~DatabaseOperation() = default;

// By default an operation writes no files.
std::vector<std::string> DatabaseOperation::writtenFiles() const { return {}; }

// Only the statement's success matters here; its rows are discarded.
void OkayResult::parse(DatabaseQueryResult const& /*rows*/) {}

PreparedStatement::PreparedStatement(sqlite3* connection, std::string const& sql) {
  // Passing the full length means SQLite need not scan for the terminator. With a null tail
  // pointer, any text after the first statement is ignored. On failure SQLite leaves statement_
  // null, and finalizing a null statement does nothing.
  errorCode_ = sqlite3_prepare_v2(connection, sql.c_str(), static_cast<int>(sql.size()),
                                  &statement_, /*pzTail=*/nullptr);
}

PreparedStatement::~PreparedStatement() { sqlite3_finalize(statement_); }

}  // namespace qor::lrplugin::database

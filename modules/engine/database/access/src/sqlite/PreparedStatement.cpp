/*
 * Holds one prepared SQLite statement: construction compiles the SQL and keeps the result code,
 * and destruction finalizes the statement.
 */
#include "qor/tessiv/engine/database/sqlite/PreparedStatement.hpp"

#include <sqlite3.h>

namespace qor::tessiv::engine::database::sqlite {

PreparedStatement::PreparedStatement(sqlite3* db, std::string const& sql) {
  // On failure sqlite3_prepare_v2 leaves statement_ null, which sqlite3_finalize ignores.
  errorCode_ =
      sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
}

PreparedStatement::~PreparedStatement() { sqlite3_finalize(statement_); }

}  // namespace qor::tessiv::engine::database::sqlite

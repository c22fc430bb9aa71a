#pragma once

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace qor::tessiv::engine::database::sqlite {

// Owns one prepared statement: the first statement of the SQL text (anything
// behind it is ignored). getErrorCode() is the result of preparing; the handle
// is null when preparing failed. Finalized by the destructor. Not copyable.
class PreparedStatement {
 public:
  PreparedStatement(sqlite3* db, std::string const& sql);
  ~PreparedStatement();
  PreparedStatement(PreparedStatement const&) = delete;
  PreparedStatement& operator=(PreparedStatement const&) = delete;

  int getErrorCode() const { return errorCode_; }
  sqlite3_stmt* operator()() const { return statement_; }

 private:
  int errorCode_ = 0;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace qor::tessiv::engine::database::sqlite

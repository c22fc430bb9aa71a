#pragma once

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace qor::lrplugin::database {

// One statement prepared from the first statement of an SQL text. The result
// of preparing is kept, not thrown: getErrorCode() is 0 on success, and the
// handle is null when preparing failed. Finalized by the destructor; not
// copied.
class PreparedStatement {
 public:
  PreparedStatement(sqlite3* connection, std::string const& sql);
  ~PreparedStatement();
  PreparedStatement(PreparedStatement const&) = delete;
  PreparedStatement& operator=(PreparedStatement const&) = delete;

  int getErrorCode() const { return errorCode_; }
  sqlite3_stmt* get() const { return statement_; }

 private:
  int errorCode_ = 0;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace qor::lrplugin::database

#pragma once

// Helpers of the server database's tests: operations made of given
// statements, a result that keeps the rows, the code and description of a
// failure, and a fixture with a database path in a folder of its own.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "qor/lrplugin/database/Database.hpp"
#include "qor/lrplugin/database/DatabaseException.hpp"
#include "qor/testing/RawDb.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::lrplugin::database::testing {

// An operation of the statements given.
class Statements final : public DatabaseOperation {
 public:
  Statements(std::initializer_list<DatabaseQuery> queries) {
    for (DatabaseQuery const& query : queries) add(query);
  }
  explicit Statements(std::vector<std::string> const& sql) {
    for (std::string const& statement : sql) add(DatabaseQuery(statement));
  }
};

// Keeps the rows it is given.
class RowsResult final : public DatabaseResult {
 public:
  void parse(DatabaseQueryResult const& rows) override {
    rows_ = rows;
    parsed_ = true;
  }
  DatabaseQueryResult const& rows() const { return rows_; }
  bool parsed() const { return parsed_; }

 private:
  DatabaseQueryResult rows_;
  bool parsed_ = false;
};

// The code and description of the DatabaseException `call` throws; a
// failure of the test when it throws none.
struct Failure {
  DatabaseErrorCode code;
  std::string description;
  bool operator==(Failure const&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, Failure const& failure) {
  return out << static_cast<unsigned>(failure.code) << ": " << failure.description;
}
inline Failure failureOf(std::function<void()> const& call) {
  try {
    call();
  } catch (DatabaseException const& error) {
    return {error.errorCode(), error.description()};
  }
  ADD_FAILURE() << "no DatabaseException";
  return {DatabaseErrorCode::UNKNOWN, "<none>"};
}

class ServerDatabaseTest : public ::testing::Test {
 protected:
  // The rows of one statement run through `database`.
  static DatabaseQueryResult::Rows query(Database& database, std::string const& sql) {
    RowsResult result;
    database.executeOperation(Statements{DatabaseQuery(sql)}, result);
    return result.rows().rows();
  }
  std::string value(std::string const& sql) { return qor::testing::RawDb(path).value(sql); }

  qor::testing::TempFolder folder;
  std::string const path = folder.file("tessiv_search.db");
};

}  // namespace qor::lrplugin::database::testing

#pragma once

#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseQuery.hpp"

namespace qor::lrplugin::database {

// What Database::executeOperation runs: an ordered list of statements, all in
// one transaction when there are two or more. Each concrete operation fills
// the list in its constructor and keeps nothing else.
class DatabaseOperation {
 public:
  virtual ~DatabaseOperation();

  std::vector<DatabaseQuery> const& queries() const { return queries_; }

  // The files outside the database that the operation writes (none but for
  // a backup). The Database refuses to run an operation one of whose files
  // is the database's own file or one of its companions.
  virtual std::vector<std::string> writtenFiles() const;

 protected:
  DatabaseOperation() = default;
  void add(DatabaseQuery query) { queries_.push_back(std::move(query)); }

 private:
  std::vector<DatabaseQuery> queries_;
};

// Reads the rows of an operation's last statement. Kept by value by the
// caller, which reads its fields after executeOperation returns.
class DatabaseResult {
 public:
  // Throws DatabaseException UNEXPECTED_RESULT or EMPTY_RESULT for rows that
  // do not fit, or the number conversions' exceptions for cells that are no
  // numbers.
  virtual void parse(DatabaseQueryResult const& rows) = 0;

 protected:
  DatabaseResult() = default;
  DatabaseResult(DatabaseResult const&) = default;
  DatabaseResult& operator=(DatabaseResult const&) = default;
  ~DatabaseResult() = default;
};

// The result of every operation whose rows nobody reads.
class OkayResult final : public DatabaseResult {
 public:
  void parse(DatabaseQueryResult const& rows) override;
};

}  // namespace qor::lrplugin::database

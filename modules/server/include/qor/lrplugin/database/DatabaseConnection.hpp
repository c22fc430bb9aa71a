#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qor/lrplugin/database/DatabaseOperation.hpp"

struct sqlite3;

namespace qor::lrplugin::database {

// How long one operation waits, in all, for a lock that another connection
// or process holds, before it fails with DATABASE_BUSY.
inline constexpr std::chrono::milliseconds DEFAULT_BUSY_TIMEOUT{50000};

// One open SQLite connection to the server database. Owned by the pool of a
// Database and used by one thread at a time (it is opened without SQLite's
// own mutex); the pool's mutex guards the in-use flag.
class DatabaseConnection {
 public:
  // Opens the existing file at `path` read-write (a missing file is never
  // created), with foreign keys on and WAL with synchronous NORMAL, or, where
  // WAL is refused, the journal SQLite answers with synchronous FULL.
  // `index` is the number of connections the pool held before this one.
  // Throws DatabaseException (DATABASE_NOT_FOUND when nothing is at the path,
  // DATABASE_CAN_NOT_OPEN, DATABASE_DAMAGED, ...) and std::runtime_error when
  // SQLite opens the file for reading only.
  DatabaseConnection(std::string path, std::uint64_t index,
                     std::chrono::milliseconds busyTimeout = DEFAULT_BUSY_TIMEOUT);
  ~DatabaseConnection();
  DatabaseConnection(DatabaseConnection const&) = delete;
  DatabaseConnection& operator=(DatabaseConnection const&) = delete;

  std::uint64_t index() const { return index_; }
  bool inUse() const { return inUse_; }
  void setInUse(bool inUse) { inUse_ = inUse; }

  // Runs the operation's statements in order, two or more between BEGIN
  // IMMEDIATE and COMMIT, and hands the last statement's rows to
  // `result.parse` once they are committed. Throws DatabaseException; a
  // failed transaction is rolled back first. BEGIN IMMEDIATE is retried
  // while another connection holds the lock, for the busy timeout in all,
  // then fails with DATABASE_BUSY. Exceptions of `parse` pass unchanged.
  void executeOperation(DatabaseOperation const& operation, DatabaseResult& result);

  // Prepares, binds (as text) and steps one statement and returns its rows.
  // Throws DatabaseException: from handleError for SQLite failures, UNKNOWN
  // for a blob cell or a missing column name or text.
  DatabaseQueryResult executeQuery(DatabaseQuery const& query);

  // Throws the DatabaseException of an SQLite result code `code`, with a
  // message naming `context`, and logs it to "err" (all codes but the
  // damaged ones). For code 14 the file system is asked whether anything is
  // at the path; its failure leaves as std::filesystem::filesystem_error.
  [[noreturn]] void handleError(int code, std::string_view context);

 private:
  struct Closer {
    void operator()(sqlite3* connection) const;
  };

  void setUp();
  int exec(std::string_view sql, std::string* firstValue = nullptr);
  void beginImmediate();
  void rollback();

  std::string path_;
  std::uint64_t index_;
  bool inUse_ = false;
  std::unique_ptr<sqlite3, Closer> connection_;
  std::chrono::milliseconds busyTimeout_;
};

// SQLite's error-log callback: every message SQLite logs becomes an error
// line of the stream "err", but a notice or warning
// (independent::isSqliteNote, such as an automatic index) an information
// line of the stream "log". Installed by the first connection, unless
// another library of the process opened one before. Never throws.
void callbackFunction(void* context, int code, char const* message);

// The row callback of sqlite3_exec: when `context` is not null it points at
// a text that receives the value of a row of exactly one non-null column.
// Returns 0 (go on).
int _callbackFunctionExec(void* context, int count, char** values, char** names);

}  // namespace qor::lrplugin::database

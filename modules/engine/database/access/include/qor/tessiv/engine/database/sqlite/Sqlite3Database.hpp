#pragma once

// One open connection to the engine database file. It maps up to 1 GiB of
// the file into memory, so that retrieval scans read descriptor pages in
// place.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "qor/tessiv/engine/database/sqlite/TransactionQueries.hpp"

struct sqlite3;

namespace qor::tessiv::engine::database::sqlite {

// How long one executeQuery call waits, in all, for locks that another
// connection or process holds: SQLite's busy handler inside every statement
// and the retries of BEGIN IMMEDIATE draw on this one budget, counted from the
// call's first attempt. Once it is spent the call throws status 204, so the
// pool's shared lock (which reset and terminate wait for) is never held much
// longer than this.
struct BusyLimits {
  std::chrono::milliseconds wait{5000};
};

// Row handler of sqlite3_exec, reached through the exec call's user data (so
// that no process-wide state is shared between connections):
// (column count, values, names) -> 0 to go on.
using ExecRowHandler = std::function<int(int, char**, char**)>;

// The sqlite3_exec row callback: userData points at an ExecRowHandler (or is
// null, then the row is ignored). Returns the handler's answer, 0 without a
// handler, and 1 (abort) when the handler throws. Never throws.
int _callbackFunctionExec(void* userData, int columnCount, char** values, char** names);

// SQLite's error-log callback: writes every message SQLite logs as an error
// line, but a notice or warning (independent::isSqliteNote, such as an
// automatic index) as an information line. Installed by the first
// connection, unless another library of the process opened one before.
// Never throws.
void callbackFunction(void* userData, int code, char const* text);

// An open connection. Owned by one user (the pool, or the database updater)
// and used by one thread at a time: it is opened without SQLite's
// per-connection mutex. Between two executeQuery calls it holds no open
// transaction and enforces foreign keys.
class Sqlite3Database {
 public:
  // Opens an existing file read-write (a missing file is never created), sets
  // the pragmas (foreign keys on, WAL with synchronous NORMAL, or synchronous
  // FULL where WAL is refused) and registers the SQL distance and code
  // functions. Throws error_handling::TessivException: 208 when the file does
  // not exist (also for an empty path), 211 when it can only be opened
  // read-only, 209 when it cannot be opened, 204 busy, 210 damaged, 401
  // input/output error. isConnected() is false only when switching to
  // synchronous NORMAL failed.
  Sqlite3Database(std::string const& path, bool detailedLog, BusyLimits const& limits = {});
  ~Sqlite3Database();
  Sqlite3Database(Sqlite3Database const&) = delete;
  Sqlite3Database& operator=(Sqlite3Database const&) = delete;

  bool isConnected() const { return connected_; }
  std::string const& path() const { return path_; }

  // Runs every statement of `queries` in order: two or more inside one
  // BEGIN IMMEDIATE ... COMMIT transaction, a single one in autocommit mode.
  // Returns the last statement's rows on success. A failing statement rolls
  // the whole transaction back; SQL errors that are data (syntax, constraint,
  // missing table, bind range ...) come back in errorDescription, while busy
  // (204), read-only (209), damaged (210), file missing (208) and
  // input/output or disk-full failures (401) are thrown as TessivException.
  // Also throws 100 for an unknown parameter kind and std::runtime_error when
  // SQLite hands back a null column name or text. On every exit no
  // transaction is left open and foreign keys are enforced again.
  RawQueryResult executeQuery(TransactionQueries const& queries);

  // Prepares, binds and steps one statement into `result` (emptied first),
  // with the blobs apart when `blobsApart` says so. Returns the last SQLite
  // result code; 0 and 101 mean success.
  int executeSubQuery(SubQuery const& query, RawQueryResult& result, bool blobsApart = false);

  // Builds the text of a failed SQLite call. Throws TessivException for busy,
  // read-only, input/output, damaged, disk full and cannot-open; otherwise
  // puts the text in front of errorText (joined by ": ").
  void handleError(int code, std::string& errorText, std::string const& context);

  // Error path of the constructor: throws what handleError throws, else 209.
  [[noreturn]] void handleErrorConnect(int code, std::string const& context);

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };

  // handleError with the failure's extended code and message read before a
  // ROLLBACK replaced them with its own (success) state.
  void handleError(int code, int extended, std::string const& message, std::string& errorText,
                   std::string const& context);

  // SQLite's busy handler: sleeps a little and asks for another attempt
  // while the connection's deadline lies ahead. `connection` is the
  // Sqlite3Database. Never throws.
  static int waitWhileBusy(void* connection, int attempts) noexcept;

  int exec(std::string_view sql, ExecRowHandler* handler = nullptr);
  std::string pragmaFailedText(int code, std::string_view statement);
  // afterCommit selects the shorter failure line of a ROLLBACK after COMMIT.
  void rollback(bool afterCommit = false);
  void restoreForeignKeys(std::string* errorDescription);

  bool connected_ = false;
  std::unique_ptr<sqlite3, Closer> db_;
  std::string path_;
  bool detailedLog_;
  BusyLimits limits_;
  // End of the current call's busy budget (of the set-up in the constructor).
  std::chrono::steady_clock::time_point busyDeadline_;
};

}  // namespace qor::tessiv::engine::database::sqlite

// One connection: set-up, statements, transactions and the translation of
// SQLite's result codes.

#include "qor/lrplugin/database/DatabaseConnection.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>

#include "DatabaseSql.hpp"
#include "DatabaseTexts.hpp"
#include "PreparedStatement.hpp"
#include "ServerLog.hpp"
#include "qor/independent/ProcessOnce.hpp"
#include "qor/lrplugin/database/DatabaseException.hpp"

namespace qor::lrplugin::database {

using Clock = std::chrono::steady_clock;

namespace {

// OK and DONE both mean that a statement ran to its end. ROW is left out, so for statements run
// through exec, such as BEGIN, COMMIT and ROLLBACK, only these two codes count as success.
bool _succeeded(int code) { return code == SQLITE_OK || code == SQLITE_DONE; }

// For sqlite3_step, ROW means a row is ready and DONE means there are no more rows; both are
// success, and any other code goes to handleError.
bool _stepSucceeded(int code) { return _succeeded(code) || code == SQLITE_ROW; }

// " with parameters: ?1: "a", ?2: "b"", or nothing without parameters.
std::string _parameterList(DatabaseQuery const& query) {
  // The prefix kWithParameters goes in only before the first entry, because the list is empty only
  // then. Parameters {1:"a", 2:"b"} give kWithParameters followed by ?1: "a", ?2: "b".
  std::string list;
  for (auto const& [index, value] : query.parameters()) {
    list += list.empty() ? texts::kWithParameters : ", ";
    list += "?" + std::to_string(index) + ": \"" + value + "\"";
  }
  return list;
}

int _milliseconds(Clock::duration duration) {
  // Rounding up keeps a remainder such as 0.3 ms at 1 ms, because passing 0 to
  // sqlite3_busy_timeout turns waiting off. A negative duration becomes 0. The upper bound of 2^30
  // keeps the value inside an int.
  auto const count = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
  return static_cast<int>(std::clamp<decltype(count)>(count, 0, 1 << 30));
}

}  // namespace

// Installed as SQLite's process-wide log. Codes that isSqliteNote accepts go to the info log and
// all others go to the error log. The catch-all stops any exception from formatting or logging
// from unwinding into SQLite's C code.
void callbackFunction(void* /*context*/, int code, char const* message) {
  try {
    std::string const text = texts::sqliteError(code, message != nullptr ? message : "");
    if (qor::independent::isSqliteNote(code)) {
      detail::logInfo(text);
    } else {
      detail::logError(texts::kScopeDatabase, "callbackFunction", __LINE__, text);
    }
  } catch (...) {
  }
}

int _callbackFunctionExec(void* context, int count, char** values, char** /*names*/) {
  if (context != nullptr && count == 1 && values[0] != nullptr) {
    try {
      *static_cast<std::string*>(context) = values[0];
    } catch (...) {
      return 1;
    }
  }
  return 0;
}

// Deleter of connection_, so the handle is closed when the connection object, or a half-built one,
// is destroyed.
void DatabaseConnection::Closer::operator()(sqlite3* connection) const {
  sqlite3_close(connection);
}

DatabaseConnection::DatabaseConnection(std::string path, std::uint64_t index,
                                       std::chrono::milliseconds busyTimeout)
    : path_(std::move(path)), index_(index), busyTimeout_(busyTimeout) {
  // sqlite3_config has to run before SQLite is initialised. Keying the call to SQLITE_ERROR_LOG
  // runs it once per process, whichever connection is constructed first.
  qor::independent::callOncePerProcess(qor::independent::SQLITE_ERROR_LOG, [] {
    sqlite3_config(SQLITE_CONFIG_LOG, &callbackFunction, nullptr);
  });
  // SQLite opens a private temporary database for an empty name.
  if (path_.empty()) handleError(SQLITE_CANTOPEN, texts::kContextOpen);
  // The handle is stored even when the open fails. sqlite3_open_v2 can return a handle that still
  // has to be closed, and handleError reads its message through connection_.
  sqlite3* handle = nullptr;
  // URI names: a backup names its copy by one (PrivateCopy).
  int code = sqlite3_open_v2(path_.c_str(), &handle,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                             /*zVfs=*/nullptr);
  connection_.reset(handle);
  if (code != SQLITE_OK) handleError(code, texts::kContextOpen);
  // A file that SQLite could open only read-only is refused with a plain runtime_error, not a
  // DatabaseException. Because connection_ is already a constructed member, the throw still closes
  // the handle.
  if (sqlite3_db_readonly(handle, "main") == 1)
    throw std::runtime_error(std::string(texts::kOpenedReadonly));

  code = sqlite3_busy_timeout(handle, _milliseconds(busyTimeout_));
  if (code != SQLITE_OK) handleError(code, texts::kContextBusyTimeout);
  // Foreign-key enforcement is a setting of each connection. Every new connection in the pool must
  // enable it, or the ON DELETE CASCADE rules of the schema do nothing.
  code = exec(sql::kForeignKeysOn);
  if (code != SQLITE_OK) handleError(code, texts::kContextForeignKeys);

  std::string journalMode;
  code = exec(sql::kJournalModeWal, &journalMode);
  if (code != SQLITE_OK) handleError(code, texts::kContextJournalMode);
  if (journalMode == sql::kWalAnswer) {
    code = exec(sql::kSynchronousNormal);
    if (code != SQLITE_OK) handleError(code, texts::kContextSynchronousNormal);
  } else {
    detail::logInfo(texts::walRefused(journalMode));
    code = exec(sql::kSynchronousFull);
    if (code != SQLITE_OK) handleError(code, texts::kContextSynchronousFull);
  }
}

DatabaseConnection::~DatabaseConnection() = default;

// With a null firstValue no callback is given and any rows are discarded. No error message is
// requested here; handleError reads it afterwards with sqlite3_errmsg.
int DatabaseConnection::exec(std::string_view statement, std::string* firstValue) {
  // sqlite3_exec reads up to a NUL, which only a std::string guarantees.
  std::string const terminated(statement);
  return sqlite3_exec(connection_.get(), terminated.c_str(),
                      firstValue != nullptr ? &_callbackFunctionExec : nullptr, firstValue,
                      /*errmsg=*/nullptr);
}

// Always throws. The message holds the context, the code, the extended code when it differs,
// sqlite3_errstr, and sqlite3_errmsg (or sqlite3_errstr again when there is no handle). The switch
// then maps the code to a DatabaseErrorCode and decides whether to log.
void DatabaseConnection::handleError(int code, std::string_view context) {
  sqlite3* const connection = connection_.get();
  std::string message = texts::errorDuring(context, code);
  if (connection != nullptr) {
    int const extended = sqlite3_extended_errcode(connection);
    if (extended != code) {
      message += texts::extendedCode(extended);
    }
  }
  message += std::string(" (") + sqlite3_errstr(code) + ")" + ": '" +
             (connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(code)) + "'";

  std::optional<std::string_view> logText;
  DatabaseErrorCode error = DatabaseErrorCode::UNKNOWN;
  std::string description = message;
  // The mask keeps the primary code of an extended one. SQLITE_IOERR_WRITE (778 = 10 | 3<<8)
  // becomes 10, which is SQLITE_IOERR, so it maps to FILE_IO.
  switch (code & 0xff) {
    case SQLITE_BUSY:
      logText = texts::kThrowBusy;
      error = DatabaseErrorCode::DATABASE_BUSY;
      break;
    case SQLITE_READONLY:
      logText = texts::kThrowReadonly;
      error = DatabaseErrorCode::DATABASE_OPENED_READONLY;
      description = std::string(texts::kReadonlyDescription) + message;
      break;
    case SQLITE_IOERR:
    case SQLITE_FULL:
      logText = texts::kThrowFileIo;
      error = DatabaseErrorCode::FILE_IO;
      break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      error = DatabaseErrorCode::DATABASE_DAMAGED;
      break;
    case SQLITE_CANTOPEN:
      // A CANTOPEN where no file exists at path_ is reported as not found, with only the path as
      // the log message. A file that exists but won't open gets CAN_NOT_OPEN.
      if (!std::filesystem::exists(path_)) {
        logText = texts::kThrowNotFound;
        message = path_;
        error = DatabaseErrorCode::DATABASE_NOT_FOUND;
        description = std::string(texts::kNotFoundDescription) + path_;
      } else {
        logText = texts::kThrowCanNotOpen;
        error = DatabaseErrorCode::DATABASE_CAN_NOT_OPEN;
      }
      break;
    default:
      logText = texts::kThrowUnknown;
      break;
  }
  // Only CORRUPT and NOTADB leave logText unset; they are thrown without an entry in the error
  // log.
  if (logText) {
    detail::logError(texts::kScopeConnection, "handleError", __LINE__, *logText, message);
  }
  throw DatabaseException(error, std::move(description));
}

// The query is prepared, each parameter is bound as text, and then it is stepped. Column names are
// read once, at the first row, and every row is copied as text. A statement that yields no row
// gives a result with no names and no rows.
DatabaseQueryResult DatabaseConnection::executeQuery(DatabaseQuery const& query) {
  std::string const& sql = query.sql();
  PreparedStatement statement(connection_.get(), sql);
  if (statement.getErrorCode() != SQLITE_OK) {
    handleError(statement.getErrorCode(), texts::contextPrepare(sql, _parameterList(query)));
  }
  sqlite3_stmt* const handle = statement.get();
  for (auto const& [index, value] : query.parameters()) {
    // SQLITE_STATIC lets SQLite use the bytes without copying them. The values belong to query,
    // which outlives every step in this method.
    int const code = sqlite3_bind_text(handle, index, value.data(), static_cast<int>(value.size()),
                                       SQLITE_STATIC);
    if (code != SQLITE_OK) {
      handleError(code, texts::contextBind(sql, index, value));
    }
  }
  int code = sqlite3_step(handle);
  if (!_stepSucceeded(code)) {
    handleError(code, texts::contextStep(sql, _parameterList(query)));
  }

  DatabaseQueryResult::Names names;
  DatabaseQueryResult::Rows rows;
  // Names are gathered only when a row came, so an empty result reports zero columns;
  // _expectColumns in the result parsers accepts that.
  if (code == SQLITE_ROW) {
    int const columns = sqlite3_column_count(handle);
    for (int column = 0; column < columns; ++column) {
      char const* name = sqlite3_column_name(handle, column);
      if (name == nullptr) {
        throw DatabaseException(DatabaseErrorCode::UNKNOWN,
                                std::string(texts::kNullColumnName) + sql);
      }
      names.emplace_back(name);
    }
    while (code == SQLITE_ROW) {
      DatabaseQueryResult::Row& row = rows.emplace_back();
      row.reserve(static_cast<std::size_t>(columns));
      for (int column = 0; column < columns; ++column) {
        int const type = sqlite3_column_type(handle, column);
        if (type == SQLITE_NULL) {
          // NULL becomes a default-constructed cell. Callers then read it as empty, the same as
          // empty text, which the result parsers rely on.
          row.emplace_back();
        } else if (type == SQLITE_INTEGER || type == SQLITE_FLOAT || type == SQLITE_TEXT) {
          // Integers and floats arrive as SQLite's text rendering of them. BLOBs and any other
          // type throw below.
          auto const* text = reinterpret_cast<char const*>(sqlite3_column_text(handle, column));
          if (text == nullptr) {
            throw DatabaseException(DatabaseErrorCode::UNKNOWN,
                                    std::string(texts::kNullColumnText) + sql);
          }
          // sqlite3_column_bytes is called after sqlite3_column_text, so it counts the bytes of
          // the converted text.
          row.emplace_back(text, static_cast<std::size_t>(sqlite3_column_bytes(handle, column)));
        } else {
          throw DatabaseException(DatabaseErrorCode::UNKNOWN,
                                  texts::unexpectedType(type, column, sql));
        }
      }
      code = sqlite3_step(handle);
      // For steps after the first, the context given is only the SQL, without the parameter list.
      if (!_stepSucceeded(code)) handleError(code, sql);
    }
  }
  return DatabaseQueryResult(std::move(names), std::move(rows));
}

void DatabaseConnection::beginImmediate() {
  // SQLite's busy handler waits inside each attempt, but answers busy at once
  // where waiting could deadlock; such attempts are repeated every 10 ms. All
  // attempts together wait no longer than the busy timeout, so a lock another
  // process never releases fails the operation instead of hanging it.
  auto const deadline = Clock::now() + busyTimeout_;
  int code = exec(sql::kBeginImmediate);
  bool shortened = false;
  while (code == SQLITE_BUSY && Clock::now() < deadline) {
    std::this_thread::sleep_for(
        std::min<Clock::duration>(std::chrono::milliseconds(10), deadline - Clock::now()));
    // Each retry shrinks SQLite's own busy wait to the time left until the deadline, so no single
    // attempt goes past it. For example, with a 1000 ms timeout and an immediate busy, the next
    // attempt waits about 990 ms. The full timeout is restored afterwards.
    sqlite3_busy_timeout(connection_.get(), _milliseconds(deadline - Clock::now()));
    shortened = true;
    code = exec(sql::kBeginImmediate);
  }
  if (shortened) sqlite3_busy_timeout(connection_.get(), _milliseconds(busyTimeout_));
  if (!_succeeded(code)) handleError(code, texts::kContextBegin);
}

void DatabaseConnection::rollback() {
  // A failed statement may have ended the transaction already (SQLite rolls
  // back by itself on some errors, and after a failed COMMIT this runs
  // twice): a ROLLBACK without a transaction would only log noise.
  if (sqlite3_get_autocommit(connection_.get()) != 0) return;
  // A failed ROLLBACK is only logged, since every caller is already on a path that throws.
  int const code = exec(sql::kRollback);
  if (!_succeeded(code)) {
    detail::logInfo(
        texts::rollbackFailed(code, sqlite3_errstr(code), sqlite3_errmsg(connection_.get())));
  }
}

void DatabaseConnection::executeOperation(DatabaseOperation const& operation,
                                          DatabaseResult& result) {
  auto const& queries = operation.queries();
  // A single query runs in autocommit mode. Two or more are wrapped in one IMMEDIATE transaction,
  // so either all of them take effect or none does.
  bool const transaction = queries.size() >= 2;
  if (transaction) beginImmediate();
  DatabaseQueryResult rows;
  try {
    // Each query replaces rows, so only the last query's rows reach result.parse.
    for (DatabaseQuery const& query : queries) rows = executeQuery(query);
    if (transaction) {
      int const code = exec(sql::kCommit);
      if (!_succeeded(code)) {
        detail::logError(
            texts::kScopeConnection, "executeOperation", __LINE__,
            texts::commitFailed(code, sqlite3_errstr(code), sqlite3_errmsg(connection_.get())));
        // The rollback comes before handleError throws, so the pooled connection is not handed
        // back with a transaction still open.
        rollback();
        handleError(code, texts::kContextCommit);
      }
    }
  } catch (DatabaseException const&) {
    // handleError has already logged a DatabaseException when it had log text, so here the
    // transaction is only rolled back. Other exceptions are logged below.
    if (transaction) rollback();
    throw;
  } catch (std::exception const& error) {
    if (transaction) {
      detail::logError(texts::kScopeConnection, "executeOperation", __LINE__,
                       texts::transactionException(error.what()));
      rollback();
    } else {
      detail::logError(texts::kScopeConnection, "executeOperation", __LINE__,
                       texts::singleQueryException(error.what()));
    }
    throw;
  }
  // parse runs after COMMIT and outside the try. If parsing throws, the writes are already stored
  // and nothing is rolled back.
  result.parse(rows);
}

}  // namespace qor::lrplugin::database

/*
 * Wraps one read-write SQLite connection: the constructor opens the file, installs a bounded busy
 * handler, enables foreign keys, asks for WAL journaling, maps the file and registers the SQL
 * functions and descriptor ranking. executeQuery runs a list of statements, wrapping two or more
 * in one immediate transaction, and executeSubQuery prepares, binds and steps each one into a
 * RawQueryResult. busyDeadline_ is reset by the constructor and by each executeQuery and read by
 * waitWhileBusy, so all waits in one call share one budget. handleError throws for busy,
 * read-only, I/O, corruption and open errors and otherwise appends to an error description.
 */
#include "qor/tessiv/engine/database/sqlite/Sqlite3Database.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "qor/independent/Ascii.hpp"
#include "qor/independent/ClassicNumbers.hpp"
#include "qor/independent/ProcessOnce.hpp"
#include "qor/tessiv/engine/database/sqlite/DatabaseLog.hpp"
#include "qor/tessiv/engine/database/sqlite/DatabaseTexts.hpp"
#include "qor/tessiv/engine/database/sqlite/DescriptorRanking.hpp"
#include "qor/tessiv/engine/database/sqlite/PreparedStatement.hpp"
#include "qor/tessiv/engine/database/sqlite/SqlFunctions.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine::database::sqlite {

using error_handling::StatusCodes;
using error_handling::TessivException;

namespace {

using Clock = std::chrono::steady_clock;

// Whole microseconds / 1000 in fixed notation with six decimals.
std::string _elapsedMs(Clock::time_point since) {
  // Example: 1234 microseconds becomes 1.234 in the log text.
  auto const micros =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - since).count();
  return independent::fixedText(static_cast<double>(micros) / 1000.0);
}

std::string _codeText(int code) { return sqlite3_errstr(code); }

std::string _str(std::string_view text) { return std::string(text); }

// SQLITE_DONE counts as success because sqlite3_exec and sqlite3_step both end with it.
bool _succeeded(int code) { return code == SQLITE_OK || code == SQLITE_DONE; }

// The first word of a statement in lower case, for the changed-rows line.
std::string _firstWord(std::string const& sql) {
  // Leading blanks are skipped, and the word ends at the next space, tab or line break.
  auto const blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  auto begin = std::find_if_not(sql.begin(), sql.end(), blank);
  auto end = std::find_if(begin, sql.end(), blank);
  return independent::toLowerAscii(std::string(begin, end));
}

// Only these three verbs report changed rows; any other word gives an empty view, which suppresses
// the line.
std::string_view _pastForm(std::string const& verb) {
  if (verb == "insert") return "Inserted";
  if (verb == "update") return "Updated";
  if (verb == "delete") return "Deleted";
  return {};
}

// Registration record: SQL name, fixed argument count and the C callback SQLite calls.
struct SqlFunction {
  char const* name;
  int argumentCount;
  void (*function)(sqlite3_context*, int, sqlite3_value**);
};

// Besides the descriptor measures (descriptorMeasures()).
constexpr SqlFunction kFunctions[] = {
    {"matchHashes", 4, &matchHashes},
    {"truncateBitcode", 2, &truncateBitcode},
    {"canonicalFileUri", 1, &canonicalFileUri},
};

// Blob and text parameters of length 0 must still bind a value, not NULL.
char const kEmpty[1] = {0};

}  // namespace

// Bridges sqlite3_exec's row callback to an ExecRowHandler; any exception becomes a non-zero
// return, which makes sqlite3_exec stop with SQLITE_ABORT instead of unwinding through C code.
int _callbackFunctionExec(void* userData, int columnCount, char** values, char** names) {
  if (userData == nullptr) return 0;
  try {
    return (*static_cast<ExecRowHandler*>(userData))(columnCount, values, names);
  } catch (...) {
    return 1;
  }
}

// Global SQLite log sink; notes go to the info log and all other codes to the error log, and
// logging failures are swallowed, as nothing may throw back into SQLite.
void callbackFunction(void*, int code, char const* text) {
  try {
    std::string const line = texts::errorLogLine(code, text == nullptr ? "" : text);
    if (qor::independent::isSqliteNote(code)) {
      logInfo(line);
    } else {
      logError(line);
    }
  } catch (...) {
  }
}

void Sqlite3Database::Closer::operator()(sqlite3* db) const { sqlite3_close(db); }

Sqlite3Database::Sqlite3Database(std::string const& path, bool detailedLog,
                                 BusyLimits const& limits)
    : path_(path), detailedLog_(detailedLog), limits_(limits) {
  // The log hook is process-wide configuration, so it is installed once per process, before this
  // connection opens.
  qor::independent::callOncePerProcess(qor::independent::SQLITE_ERROR_LOG, [] {
    sqlite3_config(SQLITE_CONFIG_LOG, &callbackFunction, nullptr);
  });
  logDebug(texts::openDatabase(path_));

  // SQLite opens a private temporary database for an empty name; the engine
  // must never run on one.
  if (path_.empty()) {
    throw TessivException(StatusCodes::DATABASE_FILE_MISSING, _str(texts::kFileMissingPrefix));
  }
  sqlite3* handle = nullptr;
  // URI names: a backup names its copy by one (PrivateCopy).
  int code =
      sqlite3_open_v2(path_.c_str(), &handle,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
  // The handle is owned before the result is checked, so a failed open still closes it through
  // Closer when the constructor throws.
  db_.reset(handle);
  // handleErrorConnect always throws, so every later step runs only on an open connection.
  if (code != SQLITE_OK) handleErrorConnect(code, _str(texts::kContextOpen));

  // A file opened read-only despite the read-write flag is refused rather than used.
  if (sqlite3_db_readonly(db_.get(), "main") == 1) {
    throw TessivException(StatusCodes::DATABASE_READ_ONLY, _str(texts::kOpenedReadOnly));
  }

  busyDeadline_ = Clock::now() + limits_.wait;
  code = sqlite3_busy_handler(db_.get(), &Sqlite3Database::waitWhileBusy, this);
  if (code != SQLITE_OK) handleErrorConnect(code, _str(texts::kContextBusyTimeout));

  code = exec(texts::kForeignKeysOn);
  if (code != SQLITE_OK) handleErrorConnect(code, _str(texts::kContextForeignKeysOn));

  std::string journalMode;
  ExecRowHandler captureMode = [&journalMode](int columnCount, char** values, char**) {
    if (columnCount == 1 && values[0] != nullptr) journalMode = values[0];
    return 0;
  };
  code = exec(texts::kJournalModeWal, &captureMode);
  if (code != SQLITE_OK) handleErrorConnect(code, _str(texts::kContextJournalModeWal));

  bool synchronousSet = true;
  // synchronous NORMAL is only relaxed under WAL; its failure does not throw but leaves connected_
  // false.
  if (journalMode == texts::kWalAnswer) {
    synchronousSet = exec(texts::kSynchronousNormal) == SQLITE_OK;
  } else {
    logError(texts::walRefused(journalMode));
    // Without WAL, anything below FULL risks a damaged file on power loss.
    code = exec(texts::kSynchronousFull);
    if (code != SQLITE_OK) handleErrorConnect(code, _str(texts::kContextSynchronousFull));
  }

  // Retrieval scans read every descriptor of a table; mapping the file lets
  // them read pages in place instead of through the small page cache. It
  // changes no result, so a refusal is ignored.
  exec(texts::kMmapSize);

  // A name that fails to register aborts construction through handleErrorConnect.
  for (auto const& f : kFunctions) {
    code = sqlite3_create_function(db_.get(), f.name, f.argumentCount, SQLITE_UTF8, nullptr,
                                   f.function, nullptr, nullptr);
    if (code != SQLITE_OK) handleErrorConnect(code, f.name);
  }
  for (DescriptorMeasure const& measure : descriptorMeasures()) {
    // Each measure entry is passed as user data; descriptorMeasure only reads it, so the
    // const_cast does not lead to writes.
    code = sqlite3_create_function(db_.get(), measure.name, 2, SQLITE_UTF8,
                                   const_cast<DescriptorMeasure*>(&measure), &descriptorMeasure,
                                   nullptr, nullptr);
    if (code != SQLITE_OK) handleErrorConnect(code, measure.name);
  }
  code = registerDescriptorRanking(db_.get());
  if (code != SQLITE_OK) handleErrorConnect(code, "rankedDescriptors");
  // connected_ is false only when WAL was accepted and setting synchronous NORMAL failed.
  connected_ = synchronousSet;
}

Sqlite3Database::~Sqlite3Database() = default;

// Returning 0 makes SQLite give up with SQLITE_BUSY; returning 1 asks it to retry the lock.
int Sqlite3Database::waitWhileBusy(void* connection, int attempts) noexcept {
  // Short sleeps first, as a lock is mostly held for a moment only.
  static constexpr int kSleepsMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  constexpr int kSleeps = static_cast<int>(std::size(kSleepsMs));
  // The remaining budget is taken from the shared deadline, not from the attempt count.
  auto const left = static_cast<Sqlite3Database*>(connection)->busyDeadline_ - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  // Attempts past the end of the table keep the last sleep; each sleep is cut to the time left, so
  // the deadline is not overshot.
  std::chrono::milliseconds const sleep(kSleepsMs[std::clamp(attempts, 0, kSleeps - 1)]);
  std::this_thread::sleep_for(std::min<Clock::duration>(sleep, left));
  return 1;
}

int Sqlite3Database::exec(std::string_view sql, ExecRowHandler* handler) {
  std::string const statement(sql);
  // The view is copied to gain a terminating NUL; without a handler, result rows are discarded.
  return sqlite3_exec(db_.get(), statement.c_str(), handler ? &_callbackFunctionExec : nullptr,
                      handler, nullptr);
}

std::string Sqlite3Database::pragmaFailedText(int code, std::string_view statement) {
  return texts::pragmaFailed(code, _codeText(code), sqlite3_errmsg(db_.get()), statement);
}

// A non-zero autocommit flag means no transaction is open.
void Sqlite3Database::rollback(bool afterCommit) {
  // A failed statement may already have ended the transaction (SQLite rolls
  // back by itself on some errors); a second ROLLBACK would only log noise.
  if (sqlite3_get_autocommit(db_.get()) != 0) return;
  int const code = exec(texts::kRollback);
  if (!_succeeded(code)) {
    if (afterCommit) {
      // After a failed commit only the code is logged, as the connection's message still describes
      // the commit error.
      logError(texts::rollbackAfterCommitFailed(code, _codeText(code)));
    } else {
      logError(texts::rollbackFailed(code, _codeText(code), sqlite3_errmsg(db_.get())));
    }
  }
}

// The failure text is logged always and also stored when the caller passes a place for it.
void Sqlite3Database::restoreForeignKeys(std::string* errorDescription) {
  if (detailedLog_) logDebug(_str(texts::kAfterTransaction) + _str(texts::kForeignKeysOn));
  int const code = exec(texts::kForeignKeysOn);
  if (code != SQLITE_OK) {
    std::string const text = pragmaFailedText(code, texts::kForeignKeysOn);
    logError(text);
    if (errorDescription != nullptr) *errorDescription = text;
  }
}

// Returns the result of the last statement only; when any step fails, the returned record holds
// that step's error text instead.
RawQueryResult Sqlite3Database::executeQuery(TransactionQueries const& queries) {
  auto const& list = queries.queries;
  std::size_t const n = list.size();
  bool const detailed = detailedLog_;
  RawQueryResult finalRecord;
  // One busy budget per call, shared by the busy handler and the BEGIN retry loop below.
  busyDeadline_ = Clock::now() + limits_.wait;

  if (detailed && n >= 2) {
    logDebug(texts::transactionWith(n));
  }

  // Restores enforcement on every exit once it was switched off, and rolls an
  // open transaction back when an exception leaves this function.
  struct Guard {
    Sqlite3Database& self;
    bool foreignKeysOff = false;
    bool transactionOpen = false;
    ~Guard() {
      if (transactionOpen) self.rollback();
      if (foreignKeysOff) self.restoreForeignKeys(/*errorDescription=*/nullptr);
    }
  } guard{*this};

  if (queries.getDisableForeignKeys()) {
    if (detailed) logDebug(_str(texts::kBeforeTransaction) + _str(texts::kForeignKeysOff));
    int const code = exec(texts::kForeignKeysOff);
    if (code != SQLITE_OK) {
      std::string const text = pragmaFailedText(code, texts::kForeignKeysOff);
      logError(text);
      finalRecord.errorDescription = text;
      return finalRecord;
    }
    guard.foreignKeysOff = true;
  }

  auto const start = Clock::now();
  // A single statement runs without an explicit transaction; SQLite makes it atomic on its own.
  if (n >= 2) {
    // The busy handler waits inside each attempt; SQLite still answers busy
    // without asking it where waiting could deadlock, so the attempt is
    // repeated, within the same budget.
    int code = exec(texts::kBeginImmediate);
    // Retries every 10 ms at most, never past the shared deadline.
    while (code == SQLITE_BUSY && Clock::now() < busyDeadline_) {
      std::this_thread::sleep_for(
          std::min<Clock::duration>(std::chrono::milliseconds(10), busyDeadline_ - Clock::now()));
      code = exec(texts::kBeginImmediate);
    }
    // A busy BEGIN makes handleError throw DATABASE_BUSY; other codes are returned as text.
    if (!_succeeded(code)) {
      handleError(code, finalRecord.errorDescription, _str(texts::kContextBegin));
      return finalRecord;
    }
    guard.transactionOpen = true;
  }

  // Statements run strictly in list order; each result is discarded except the last.
  for (std::size_t i = 0; i < n; ++i) {
    RawQueryResult current;
    std::string const& sql = std::get<0>(list[i]);
    if (detailed) {
      if (n >= 2) {
        logDebug(texts::subqueryLog(i, n, sql));
      } else {
        logDebug(_str(texts::kQueryLog) + sql);
      }
    }
    auto const subStart = Clock::now();
    // Statements of one transaction share this connection, so a failed step must end the
    // transaction before the error is classified.
    int const code = executeSubQuery(list[i], current, queries.getBlobsApart());
    if (!_succeeded(code)) {
      int const extended = sqlite3_extended_errcode(db_.get());
      std::string const message = sqlite3_errmsg(db_.get());
      std::string const text = texts::subqueryFailed(i, code, _codeText(code), message, sql);
      // The explicit rollback runs before handleError, which may throw; clearing the flag keeps
      // the guard from rolling back a second time.
      if (n >= 2) {
        logError(texts::rollingBack(text));
        rollback();
        guard.transactionOpen = false;
      } else {
        logError(text);
      }
      handleError(code, extended, message, current.errorDescription,
                  _str(texts::kContextSubquery) + std::to_string(i));
      // The failing statement's own record is returned, not finalRecord, so its error text reaches
      // the caller.
      return current;
    }
    if (detailed) {
      std::string_view const past = _pastForm(_firstWord(sql));
      if (!past.empty()) {
        // sqlite3_changes counts rows of the statement just stepped, read before the next
        // statement resets it.
        int const changed = sqlite3_changes(db_.get());
        logDebug(texts::rowsChanged(past, changed));
      }
      if (n >= 2) logDebug(texts::subqueryDone(_elapsedMs(subStart)));
    }
    // Only the last statement's rows are kept; earlier results exist just for their side effects.
    if (i + 1 == n) finalRecord = std::move(current);
  }

  if (n >= 2) {
    int const code = exec(texts::kCommit);
    if (!_succeeded(code)) {
      int const extended = sqlite3_extended_errcode(db_.get());
      std::string const message = sqlite3_errmsg(db_.get());
      logError(texts::commitFailed(code, message, _codeText(code)));
      // Commit failure may leave the transaction open; rolling back here frees it before the error
      // is raised.
      rollback(/*afterCommit=*/true);
      guard.transactionOpen = false;
      handleError(code, extended, message, finalRecord.errorDescription,
                  _str(texts::kContextCommit));
      return finalRecord;
    }
    guard.transactionOpen = false;
  }
  // Logged for single statements too, with time measured from before BEGIN.
  logDebug(texts::commitDone(_elapsedMs(start)));

  // The flag is cleared first so the guard's destructor does not restore foreign keys a second
  // time; a restore failure lands in the returned error description.
  if (guard.foreignKeysOff) {
    guard.foreignKeysOff = false;
    restoreForeignKeys(&finalRecord.errorDescription);
  }
  return finalRecord;
}

// Resets result, runs one statement with its numbered parameters and fills columns and rows;
// returns the final SQLite code.
int Sqlite3Database::executeSubQuery(SubQuery const& query, RawQueryResult& result,
                                     bool blobsApart) {
  result = RawQueryResult{};
  result.blobsApart = blobsApart;
  sqlite3* const db = db_.get();
  PreparedStatement statement(db, std::get<0>(query));
  if (statement.getErrorCode() != SQLITE_OK) {
    result.errorDescription =
        texts::stepPrepareFailed(_codeText(statement.getErrorCode()), sqlite3_errmsg(db));
    return statement.getErrorCode();
  }
  sqlite3_stmt* const stmt = statement();
  // A null statement with SQLITE_OK means the text held only blanks or a comment.
  if (stmt == nullptr) return SQLITE_DONE;  // only blanks or a comment: nothing to run

  for (auto const& [number, parameter] : std::get<1>(query)) {
    auto const& [bytes, kind] = parameter;
    // Empty buffers point at kEmpty so SQLite binds an empty value instead of NULL; SQLITE_STATIC
    // is valid because query outlives the statement.
    char const* data = bytes.empty() ? kEmpty : bytes.data();
    int const size = static_cast<int>(bytes.size());
    int code;
    if (kind == QueryParameterDataType::text) {
      logDebug(texts::bindText(number, std::string_view(bytes.data(), bytes.size())));
      code = sqlite3_bind_text(stmt, number, data, size, SQLITE_STATIC);
    } else if (kind == QueryParameterDataType::blob) {
      logDebug(texts::bindBlob(number, bytes.size()));
      code = sqlite3_bind_blob(stmt, number, data, size, SQLITE_STATIC);
    } else if (kind == QueryParameterDataType::real && bytes.size() == sizeof(double)) {
      double value = 0.0;
      std::memcpy(&value, bytes.data(), sizeof value);
      logDebug(texts::bindReal(number, independent::generalText(value, 17)));
      code = sqlite3_bind_double(stmt, number, value);
    } else {
      // Any other kind, or a real of the wrong size, throws instead of returning a code.
      throw TessivException(StatusCodes::INVALID_ARGUMENT, _str(texts::kBufferTypeNotImplemented));
    }
    if (code != SQLITE_OK) {
      result.errorDescription = texts::stepBindFailed(_codeText(code), sqlite3_errmsg(db));
      return code;
    }
  }

  // The first step decides the path: no row, an error with its own text, or rows to read.
  int code = sqlite3_step(stmt);
  switch (code) {
    case SQLITE_DONE:
      return SQLITE_DONE;
    case SQLITE_ROW:
      break;
    case SQLITE_ERROR:
      result.errorDescription = texts::stepError(_codeText(SQLITE_ERROR), sqlite3_errmsg(db));
      return code;
    case SQLITE_BUSY:
      result.errorDescription = _str(texts::kStepBusy) + _codeText(SQLITE_BUSY);
      return code;
    case SQLITE_MISUSE:
      result.errorDescription = _str(texts::kStepMisuse) + _codeText(SQLITE_MISUSE);
      return code;
    default:
      result.errorDescription = texts::stepOtherFailed(_codeText(code), sqlite3_errmsg(db));
      return code;
  }

  int const columns = sqlite3_column_count(stmt);
  if (columns == 0) {
    // Statements without result columns are stepped to their end, and their final code is
    // returned.
    while ((code = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    return code;
  }
  result.columnCount = static_cast<std::uint32_t>(columns);
  result.columnNames.reserve(result.columnCount);
  for (int c = 0; c < columns; ++c) {
    char const* name = sqlite3_column_name(stmt, c);
    if (name == nullptr) throw std::runtime_error(_str(texts::kNullColumnName));
    result.columnNames.emplace_back(name);
  }
  // The first row is already current from the step above, hence do-while.
  do {
    ++result.rowCount;
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_NULL:
          result.cells.emplace_back();
          break;
        case SQLITE_BLOB: {
          auto const* blob = static_cast<char const*>(sqlite3_column_blob(stmt, c));
          int const size = sqlite3_column_bytes(stmt, c);
          // With blobsApart the cell is an empty placeholder, and the bytes go to one shared
          // buffer.
          if (blobsApart) {
            result.cells.emplace_back();
            if (blob != nullptr) result.blobBytes.insert(result.blobBytes.end(), blob, blob + size);
          } else {
            result.cells.emplace_back(blob == nullptr ? std::string() : std::string(blob, size));
          }
          break;
        }
        default: {
          auto const* value = reinterpret_cast<char const*>(sqlite3_column_text(stmt, c));
          if (value == nullptr) throw std::runtime_error(_str(texts::kNullColumnText));
          result.cells.emplace_back(value);
          break;
        }
      }
      // One end offset is pushed for every cell, blob or not, so cell k's bytes run from end k-1
      // to end k; non-blob cells add none.
      if (blobsApart) result.blobEnds.push_back(result.blobBytes.size());
    }
  } while ((code = sqlite3_step(stmt)) == SQLITE_ROW);
  // Normally SQLITE_DONE; an error after some rows keeps those rows but returns the failing code.
  return code;
}

// Reads the extended code and message from the connection, so it must be called before any other
// call on it.
void Sqlite3Database::handleError(int code, std::string& errorText, std::string const& context) {
  handleError(code, sqlite3_extended_errcode(db_.get()), sqlite3_errmsg(db_.get()), errorText,
              context);
}

void Sqlite3Database::handleError(int code, int extended, std::string const& message,
                                  std::string& errorText, std::string const& context) {
  std::string const text = texts::errorDuring(context, code, extended, _codeText(code), message);
  // Masking with 0xFF reduces an extended code to its primary code, so every variant of a class is
  // handled alike.
  switch (code & 0xFF) {
    case SQLITE_BUSY:
      throw TessivException(StatusCodes::DATABASE_BUSY, _str(texts::kDatabasePrefix) + text);
    case SQLITE_READONLY:
      throw TessivException(StatusCodes::DATABASE_CANNOT_OPEN, _str(texts::kReadOnlyPrefix) + text);
    case SQLITE_IOERR:
    case SQLITE_FULL:
      throw TessivException(StatusCodes::DATABASE_IO_ERROR, _str(texts::kDatabasePrefix) + text);
    case SQLITE_CORRUPT:
      throw TessivException(StatusCodes::DATABASE_CORRUPT, _str(texts::kDatabasePrefix) + text);
    // CANTOPEN is split by checking the path: a missing file, or one whose status cannot be read,
    // is reported as missing.
    case SQLITE_CANTOPEN: {
      std::error_code ec;
      auto const status = std::filesystem::status(path_, ec);
      if (ec || !std::filesystem::exists(status)) {
        throw TessivException(StatusCodes::DATABASE_FILE_MISSING,
                              _str(texts::kFileMissingPrefix) + path_);
      }
      throw TessivException(StatusCodes::DATABASE_CANNOT_OPEN, _str(texts::kDatabasePrefix) + text);
    }
    default:
      // Unclassified errors do not throw; the text is put before any existing description, joined
      // by a colon.
      errorText = errorText.empty() ? text : text + ": " + errorText;
  }
}

// Always throws: a classified code throws from handleError, any other becomes DATABASE_CANNOT_OPEN
// with the built text.
void Sqlite3Database::handleErrorConnect(int code, std::string const& context) {
  std::string text;
  handleError(code, text, context);
  throw TessivException(StatusCodes::DATABASE_CANNOT_OPEN, _str(texts::kDatabasePrefix) + text);
}

}  // namespace qor::tessiv::engine::database::sqlite

#pragma once

// Every fixed text of the engine's SQLite road: the statements the connection
// runs on its own, the pieces of its log lines and error texts, the pool's
// status texts and the console lines of the schema creation. Callers and
// stored logs compare these texts, so they change only together with them.
// A text that ends in a value is written up to that value; a text with a
// value inside it is a function that returns the whole text.

#include <string>
#include <string_view>

namespace qor::tessiv::engine::database::sqlite::texts {

// clang-format off
// Log stream and indent level of every database line.
inline constexpr std::string_view kLogStream = "tessiv_log";
inline constexpr unsigned kLogIndent = 1;

// Statements the connection issues itself.
inline constexpr std::string_view kForeignKeysOn            = "PRAGMA foreign_keys = ON;";
inline constexpr std::string_view kForeignKeysOff           = "PRAGMA foreign_keys = OFF;";
inline constexpr std::string_view kJournalModeWal           = "PRAGMA journal_mode=WAL;";
inline constexpr std::string_view kSynchronousNormal        = "PRAGMA synchronous=NORMAL;";
inline constexpr std::string_view kSynchronousFull          = "PRAGMA synchronous = FULL;";
inline constexpr std::string_view kMmapSize                 = "PRAGMA mmap_size = 1073741824;";
inline constexpr std::string_view kBeginImmediate           = "BEGIN IMMEDIATE";
inline constexpr std::string_view kCommit                   = "COMMIT";
inline constexpr std::string_view kRollback                 = "ROLLBACK";

// Contexts of handleError / handleErrorConnect.
inline constexpr std::string_view kContextOpen              = "sqlite3_open_v2";
inline constexpr std::string_view kContextBusyTimeout       = "sqlite3_busy_timeout";
inline constexpr std::string_view kContextForeignKeysOn     = "PRAGMA foreign_keys = ON";
inline constexpr std::string_view kContextJournalModeWal    = "PRAGMA journal_mode=WAL";
inline constexpr std::string_view kContextSynchronousFull   = "PRAGMA synchronous = FULL";
inline constexpr std::string_view kContextBegin             = "Begin immediate";
inline constexpr std::string_view kContextSubquery          = "subquery ";
inline constexpr std::string_view kContextCommit            = "COMMIT";

// Connection set-up.
inline constexpr std::string_view kOpenedReadOnly           = "Sqlite3Database: on sqlite3_open_v2: database is opened readonly. check permissions";
inline constexpr std::string_view kWalAnswer                = "wal";

// Transaction log lines.
inline constexpr std::string_view kBeforeTransaction        = "Before transaction: ";
inline constexpr std::string_view kAfterTransaction         = "After transaction: ";
inline constexpr std::string_view kQueryLog                 = "QUERY: ";

// Sub-query execution.
inline constexpr std::string_view kBufferTypeNotImplemented = "Sqlite3Database::executeSubQuery: buffer data type not implemented";
inline constexpr std::string_view kStepBusy                 = "SQLITE_BUSY ";
inline constexpr std::string_view kStepMisuse               = "SQLITE_MISUSE ";
inline constexpr std::string_view kNullColumnName           = "nullptr returned by sqlite3_column_name!";
inline constexpr std::string_view kNullColumnText           = "nullptr returned by sqlite3_column_text!";

// handleError.
inline constexpr std::string_view kDatabasePrefix           = "Sqlite3Database: ";
inline constexpr std::string_view kReadOnlyPrefix           = "Sqlite3Database: database is opened readonly: ";
inline constexpr std::string_view kFileMissingPrefix        = "Sqlite3Database: database file does not exist: ";

// Connection pool.
inline constexpr std::string_view kPoolReset                = "DatabaseInterface reset. Call reinitialize function first.";
inline constexpr std::string_view kPoolAlreadyReinitialized = "DatabaseInterface already reinitialized. Call reset function first.";
inline constexpr std::string_view kPoolUnableToConnect      = "DatabaseInterface: Unable to connect to sqlite database!";

// Console lines of the schema creation (printf formats: each a whole
// literal, so data() ends in a NUL).
inline constexpr std::string_view kCreateCannotOpen         = "Can't open database: %s\n";
inline constexpr std::string_view kCreateOpened             = "Opened database successfully\n";
inline constexpr std::string_view kCreateSqlError           = "SQL error: %s\n";
inline constexpr std::string_view kCreateStatementDone      = "Table or index created successfully, ID: %i\n";
inline constexpr std::string_view kCreateRowCell            = "%s = %s\n";

// clang-format on

// Connection set-up. `codeText` is SQLite's own text of `code`.
inline std::string errorLogLine(int code, std::string_view text) {
  return "Sqlite3Database _handleErrorLog: SQLite error " + std::to_string(code) + ": '" +
         std::string(text) + "'";
}
inline std::string openDatabase(std::string_view path) {
  return "Open database \"" + std::string(path) + "\"";
}
inline std::string walRefused(std::string_view journalMode) {
  return "Sqlite3Database: on sqlite3_exec for \"PRAGMA journal_mode=WAL\": WAL mode is not "
         "supported (returned value is " +
         std::string(journalMode) + ". expected \"wal\")";
}

// Transaction log lines.
inline std::string transactionWith(unsigned long long queries) {
  return "Transaction with " + std::to_string(queries) + " queries:";
}
inline std::string subqueryLog(unsigned long long index, unsigned long long count,
                               std::string_view sql) {
  return "SUBQUERY (" + std::to_string(index) + "/" + std::to_string(count) +
         "): " + std::string(sql);
}
inline std::string pragmaFailed(int code, std::string_view codeText, std::string_view message,
                                std::string_view statement) {
  return "pragma failed with sqlite error code " + std::to_string(code) + " (" +
         std::string(codeText) + "): '" + std::string(message) + "': " + std::string(statement);
}
// `index` counts from 0.
inline std::string subqueryFailed(unsigned long long index, int code, std::string_view codeText,
                                  std::string_view message, std::string_view sql) {
  return "subquery " + std::to_string(index) + " (0 based) failed with sqlite error code " +
         std::to_string(code) + " (" + std::string(codeText) + "): '" + std::string(message) +
         "': " + std::string(sql);
}
// A failure line of a transaction that is rolled back after it.
inline std::string rollingBack(std::string_view line) { return std::string(line) + " - ROLLBACK"; }
inline std::string rollbackFailed(int code, std::string_view codeText, std::string_view message) {
  return "Error during ROLLBACK, sqlite error code " + std::to_string(code) + " (" +
         std::string(codeText) + "): '" + std::string(message) + "'";
}
inline std::string rollbackAfterCommitFailed(int code, std::string_view codeText) {
  return "Error during ROLLBACK, sqlite error code " + std::to_string(code) + ": '" +
         std::string(codeText) + "'";
}
inline std::string commitFailed(int code, std::string_view message, std::string_view codeText) {
  return "Commit failed with sqlite error code " + std::to_string(code) + " (" +
         std::string(message) + "): '" + std::string(codeText) + "' - ROLLBACK";
}
// `pastVerb` is the statement's first word in the past ("Inserted", ...).
inline std::string rowsChanged(std::string_view pastVerb, int rows) {
  return std::string(pastVerb) + " " + std::to_string(rows) + (rows == 1 ? " row" : " rows");
}
inline std::string subqueryDone(std::string_view milliseconds) {
  return "Subquery done in " + std::string(milliseconds) + " ms";
}
inline std::string commitDone(std::string_view milliseconds) {
  return "Commit done in " + std::string(milliseconds) + " ms";
}

// Sub-query execution.
inline std::string bindText(int parameter, std::string_view text) {
  return "Sqlite3Database bind text parameter " + std::to_string(parameter) + ": " +
         std::string(text);
}
inline std::string bindBlob(int parameter, unsigned long long bytes) {
  return "Sqlite3Database bind blob parameter " + std::to_string(parameter) + " with " +
         std::to_string(bytes) + " bytes";
}
inline std::string bindReal(int parameter, std::string_view value) {
  return "Sqlite3Database bind real parameter " + std::to_string(parameter) + ": " +
         std::string(value);
}
inline std::string stepPrepareFailed(std::string_view codeText, std::string_view message) {
  return "Error on step 1 (prepare): " + std::string(codeText) + "; " + std::string(message);
}
inline std::string stepBindFailed(std::string_view codeText, std::string_view message) {
  return "Error on step 2 (bind): " + std::string(codeText) + "; " + std::string(message);
}
inline std::string stepError(std::string_view codeText, std::string_view message) {
  return "SQLITE_ERROR " + std::string(codeText) + "; " + std::string(message);
}
inline std::string stepOtherFailed(std::string_view codeText, std::string_view message) {
  return "Error on step 3: " + std::string(codeText) + "; " + std::string(message);
}

// handleError: the extended code is named only where it differs from `code`.
inline std::string errorDuring(std::string_view context, int code, int extended,
                               std::string_view codeText, std::string_view message) {
  std::string const extendedText =
      extended == code ? std::string() : " (extended code: " + std::to_string(extended) + ")";
  return "Error during " + std::string(context) + ", sqlite error code " + std::to_string(code) +
         extendedText + " (" + std::string(codeText) + "): '" + std::string(message) + "'";
}

}  // namespace qor::tessiv::engine::database::sqlite::texts

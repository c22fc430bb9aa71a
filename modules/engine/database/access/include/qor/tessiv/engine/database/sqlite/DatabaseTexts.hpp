#pragma once

// Every fixed text of the engine's SQLite road: the statements the connection
// runs on its own, the pieces of its log lines and error texts, the pool's
// status texts and the console lines of the schema creation. Callers and
// stored logs compare these texts, so they change only together with them.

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
inline constexpr std::string_view kErrorLogPrefix           = "Sqlite3Database _handleErrorLog: SQLite error ";
inline constexpr std::string_view kOpenDatabase             = "Open database ";
inline constexpr std::string_view kOpenedReadOnly           = "Sqlite3Database: on sqlite3_open_v2: database is opened readonly. check permissions";
inline constexpr std::string_view kWalRefusedPrefix         = "Sqlite3Database: on sqlite3_exec for \"PRAGMA journal_mode=WAL\": WAL mode is not supported (returned value is ";
inline constexpr std::string_view kWalRefusedSuffix         = ". expected \"wal\")";
inline constexpr std::string_view kWalAnswer                = "wal";

// Transaction log lines.
inline constexpr std::string_view kTransactionWith          = "Transaction with ";
inline constexpr std::string_view kQueriesColon             = " queries:";
inline constexpr std::string_view kBeforeTransaction        = "Before transaction: ";
inline constexpr std::string_view kAfterTransaction         = "After transaction: ";
inline constexpr std::string_view kPragmaFailed             = "pragma failed with sqlite error code ";
inline constexpr std::string_view kSubqueryLog              = "SUBQUERY (";
inline constexpr std::string_view kQueryLog                 = "QUERY: ";
inline constexpr std::string_view kSubqueryFailed           = "subquery ";
inline constexpr std::string_view kZeroBasedFailed          = " (0 based) failed with sqlite error code ";
inline constexpr std::string_view kRollbackSuffix           = " - ROLLBACK";
inline constexpr std::string_view kRollbackFailed           = "Error during ROLLBACK, sqlite error code ";
inline constexpr std::string_view kCommitFailed             = "Commit failed with sqlite error code ";
inline constexpr std::string_view kSubqueryDone             = "Subquery done in ";
inline constexpr std::string_view kCommitDone               = "Commit done in ";
inline constexpr std::string_view kMilliseconds             = " ms";
inline constexpr std::string_view kOneRow                   = " row";
inline constexpr std::string_view kRows                     = " rows";

// Sub-query execution.
inline constexpr std::string_view kBindText                 = "Sqlite3Database bind text parameter ";
inline constexpr std::string_view kBindBlob                 = "Sqlite3Database bind blob parameter ";
inline constexpr std::string_view kBindReal                 = "Sqlite3Database bind real parameter ";
inline constexpr std::string_view kBindWith                 = " with ";
inline constexpr std::string_view kBindBytes                = " bytes";
inline constexpr std::string_view kBufferTypeNotImplemented = "Sqlite3Database::executeSubQuery: buffer data type not implemented";
inline constexpr std::string_view kStepPrepare              = "Error on step 1 (prepare): ";
inline constexpr std::string_view kStepBind                 = "Error on step 2 (bind): ";
inline constexpr std::string_view kStepOther                = "Error on step 3: ";
inline constexpr std::string_view kStepError                = "SQLITE_ERROR ";
inline constexpr std::string_view kStepBusy                 = "SQLITE_BUSY ";
inline constexpr std::string_view kStepMisuse               = "SQLITE_MISUSE ";
inline constexpr std::string_view kNullColumnName           = "nullptr returned by sqlite3_column_name!";
inline constexpr std::string_view kNullColumnText           = "nullptr returned by sqlite3_column_text!";

// handleError.
inline constexpr std::string_view kErrorDuring              = "Error during ";
inline constexpr std::string_view kSqliteErrorCode          = ", sqlite error code ";
inline constexpr std::string_view kExtendedCode             = " (extended code: ";
inline constexpr std::string_view kDatabasePrefix           = "Sqlite3Database: ";
inline constexpr std::string_view kReadOnlyPrefix           = "Sqlite3Database: database is opened readonly: ";
inline constexpr std::string_view kFileMissingPrefix        = "Sqlite3Database: database file does not exist: ";

// Connection pool.
inline constexpr std::string_view kPoolReset                = "DatabaseInterface reset. Call reinitialize function first.";
inline constexpr std::string_view kPoolAlreadyReinitialized = "DatabaseInterface already reinitialized. Call reset function first.";
inline constexpr std::string_view kPoolUnableToConnect      = "DatabaseInterface: Unable to connect to sqlite database!";

// Console lines of the schema creation (printf formats).
inline constexpr char kCreateCannotOpen[]                   = "Can't open database: %s\n";
inline constexpr char kCreateOpened[]                       = "Opened database successfully\n";
inline constexpr char kCreateSqlError[]                     = "SQL error: %s\n";
inline constexpr char kCreateStatementDone[]                = "Table or index created successfully, ID: %i\n";
inline constexpr char kCreateRowCell[]                      = "%s = %s\n";

// clang-format on

}  // namespace qor::tessiv::engine::database::sqlite::texts

#pragma once

// The exact texts of the server database: its log lines (errors behind the
// prefix "[in <scope>::<function>:<line>] ") and the descriptions of its
// exceptions. A text that ends in "_BEFORE" is followed by a value.

namespace qor::lrplugin::database::texts {

// clang-format off
inline constexpr char const* EXCEPTION_PREFIX          = "DatabaseException: ";
inline constexpr char const* SCOPE_CONNECTION          = "DatabaseConnection";
inline constexpr char const* SCOPE_DATABASE            = "Database";

// Connection set-up: the contexts of handleError
inline constexpr char const* CONTEXT_OPEN              = "sqlite3_open_v2";
inline constexpr char const* CONTEXT_BUSY_TIMEOUT      = "sqlite3_busy_timeout";
inline constexpr char const* CONTEXT_FOREIGN_KEYS      = "PRAGMA foreign_keys = ON";
inline constexpr char const* CONTEXT_JOURNAL_MODE      = "PRAGMA journal_mode=WAL";
inline constexpr char const* CONTEXT_SYNCHRONOUS_NORMAL = "PRAGMA synchronous=NORMAL";
inline constexpr char const* CONTEXT_SYNCHRONOUS_FULL  = "PRAGMA synchronous = FULL";
inline constexpr char const* OPENED_READONLY           = "DatabaseConnection: on sqlite3_open_v2: database is opened readonly. check permissions";
inline constexpr char const* WAL_REFUSED_BEFORE        = "DatabaseConnection: on sqlite3_exec for \"PRAGMA journal_mode=WAL\": WAL mode is not supported (returned value is ";
inline constexpr char const* WAL_REFUSED_AFTER         = ". expected \"wal\")";

// handleError: the message, then the log line and the description by code
inline constexpr char const* ERROR_DURING              = "Error during: ";
inline constexpr char const* SQLITE_ERROR_CODE         = ", sqlite error code ";
inline constexpr char const* EXTENDED_CODE_BEFORE      = " (extended code: ";
inline constexpr char const* THROW_BUSY                = "Throw DatabaseException DATABASE_BUSY: ";
inline constexpr char const* THROW_READONLY            = "Throw DatabaseException DATABASE_OPENED_READONLY: ";
inline constexpr char const* READONLY_DESCRIPTION      = "Database is opened readonly: ";
inline constexpr char const* THROW_FILE_IO             = "Throw DatabaseException FILE_IO: ";
inline constexpr char const* THROW_NOT_FOUND           = "Throw DatabaseException DATABASE_NOT_FOUND: ";
inline constexpr char const* NOT_FOUND_DESCRIPTION     = "Database file does not exist: ";
inline constexpr char const* THROW_CAN_NOT_OPEN        = "Throw DatabaseException DATABASE_CAN_NOT_OPEN: ";
inline constexpr char const* THROW_UNKNOWN             = "Throw DatabaseException UNKNOWN: ";

// Queries
inline constexpr char const* CONTEXT_PREPARE_BEFORE    = "sqlite3_prepare_v2 for query: \"";
inline constexpr char const* CONTEXT_BIND_BEFORE       = "sqlite3_bind_text for query: \"";
inline constexpr char const* CONTEXT_BIND_PARAMETER    = "\", parameter ?";
inline constexpr char const* CONTEXT_STEP_BEFORE       = "sqlite3_step for query: \"";
inline constexpr char const* WITH_PARAMETERS           = " with parameters: ";
inline constexpr char const* NULL_COLUMN_NAME          = "sqlite3_column_name returned nullptr for: ";
inline constexpr char const* NULL_COLUMN_TEXT          = "sqlite3_column_text returned nullptr for: ";
inline constexpr char const* UNEXPECTED_TYPE_BEFORE    = "sqlite3_column_type returned unexpected type ";
inline constexpr char const* UNEXPECTED_TYPE_COLUMN    = " in result column ";
inline constexpr char const* UNEXPECTED_TYPE_FOR       = " for: ";

// Transactions
inline constexpr char const* CONTEXT_BEGIN             = "Begin immediate";
inline constexpr char const* CONTEXT_COMMIT            = "COMMIT";
inline constexpr char const* COMMIT_FAILED_BEFORE      = "Commit failed with sqlite error code ";
inline constexpr char const* QUOTE_ROLLBACK            = "\" - ROLLBACK";
inline constexpr char const* ROLLBACK_FAILED_BEFORE    = "DatabaseConnection: Rollback failed with sqlite error code ";
inline constexpr char const* SINGLE_QUERY_EXCEPTION    = "Exception during single query: \"";
inline constexpr char const* TRANSACTION_EXCEPTION     = "Exception during transaction: \"";

// The pool
inline constexpr char const* CLOSING                   = "Database is closing";
inline constexpr char const* CLOSED                    = "Database is closed";
inline constexpr char const* LIVE_FILE_TARGET          = "Target is a file of the open database: ";
inline constexpr char const* SQLITE_ERROR_BEFORE       = "SQLite error ";

// Results
inline constexpr char const* QUERY_RESULT_WITHOUT_NAMES = "DatabaseQueryResult with result data but without column names";
inline constexpr char const* QUERY_RESULT_ROWS_BEFORE  = "DatabaseQueryResult with result data for ";
inline constexpr char const* QUERY_RESULT_ROWS_AFTER   = " rows with different column counts";
inline constexpr char const* QUERY_RESULT_EXPECTED     = " (expected ";
inline constexpr char const* QUERY_RESULT_EACH         = " for each)";
inline constexpr char const* EXPECTED_COLUMNS          = " expected ";
inline constexpr char const* COLUMNS_BUT_HAS           = " columns but has ";
// clang-format on

}  // namespace qor::lrplugin::database::texts

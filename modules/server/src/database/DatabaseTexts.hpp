#pragma once

// The exact texts of the server database: its log lines (errors behind the
// prefix "[in <scope>::<function>:<line>] ") and the descriptions of its
// exceptions. A text with values is a function returning it whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Joined.hpp"

namespace qor::lrplugin::database::texts {

// clang-format off
inline constexpr std::string_view kScopeConnection          = "DatabaseConnection";
// The two values for <scope> in the log prefix: the connection and the database as a whole.
inline constexpr std::string_view kScopeDatabase            = "Database";

// Connection set-up: the contexts of handleError
inline constexpr std::string_view kContextOpen              = "sqlite3_open_v2";
inline constexpr std::string_view kContextBusyTimeout       = "sqlite3_busy_timeout";
inline constexpr std::string_view kContextForeignKeys       = "PRAGMA foreign_keys = ON";
inline constexpr std::string_view kContextJournalMode       = "PRAGMA journal_mode=WAL";
inline constexpr std::string_view kContextSynchronousNormal = "PRAGMA synchronous=NORMAL";
inline constexpr std::string_view kContextSynchronousFull   = "PRAGMA synchronous = FULL";
// A complete line, not a prefix: nothing is appended to it.
inline constexpr std::string_view kOpenedReadonly           = "DatabaseConnection: on sqlite3_open_v2: database is opened readonly. check permissions";

// handleError: the message, then the log line and the description by code
inline constexpr std::string_view kThrowBusy                = "Throw DatabaseException DATABASE_BUSY: ";
// The throw texts are prefixes that the message follows. Only the readonly and not-found codes
// have a description text of their own in this file.
inline constexpr std::string_view kThrowReadonly            = "Throw DatabaseException DATABASE_OPENED_READONLY: ";
inline constexpr std::string_view kReadonlyDescription      = "Database is opened readonly: ";
inline constexpr std::string_view kThrowFileIo              = "Throw DatabaseException FILE_IO: ";
inline constexpr std::string_view kThrowNotFound            = "Throw DatabaseException DATABASE_NOT_FOUND: ";
inline constexpr std::string_view kNotFoundDescription      = "Database file does not exist: ";
inline constexpr std::string_view kThrowCanNotOpen          = "Throw DatabaseException DATABASE_CAN_NOT_OPEN: ";
inline constexpr std::string_view kThrowUnknown             = "Throw DatabaseException UNKNOWN: ";

// Queries
inline constexpr std::string_view kWithParameters           = " with parameters: ";
// Both end in "for: " so that the SQL text can follow directly.
inline constexpr std::string_view kNullColumnName           = "sqlite3_column_name returned nullptr for: ";
inline constexpr std::string_view kNullColumnText           = "sqlite3_column_text returned nullptr for: ";

// Transactions
inline constexpr std::string_view kContextBegin             = "Begin immediate";
inline constexpr std::string_view kContextCommit            = "COMMIT";

// The pool
inline constexpr std::string_view kClosing                  = "Database is closing";
inline constexpr std::string_view kClosed                   = "Database is closed";
// The offending target path follows, for a backup aimed at a file the open database is using.
inline constexpr std::string_view kLiveFileTarget           = "Target is a file of the open database: ";

// Results
inline constexpr std::string_view kQueryResultWithoutNames  = "DatabaseQueryResult with result data but without column names";

// The texts with values, whole.
inline std::string exceptionWhat(std::uint32_t code, std::string_view description) {
  return joined("DatabaseException: ", std::to_string(code), ": ", description);
}
// The answer is inserted without quotes. For example, "delete" gives "...(returned value is
// delete. expected \"wal\")".
inline std::string walRefused(std::string_view answer) {
  return joined("DatabaseConnection: on sqlite3_exec for \"PRAGMA journal_mode=WAL\": WAL mode is not supported (returned value is ",
                answer, ". expected \"wal\")");
}
// For example, ("COMMIT", 5) gives "Error during: COMMIT, sqlite error code 5".
inline std::string errorDuring(std::string_view context, int code) {
  return joined("Error during: ", context, ", sqlite error code ", std::to_string(code));
}
// Starts with a space so it can be appended directly to errorDuring's line, giving "..., sqlite
// error code 5 (extended code: 517)".
inline std::string extendedCode(int code) {
  return joined(" (extended code: ", std::to_string(code), ")");
}
// The message sits inside single quotes, so an empty message still shows as ''.
inline std::string sqliteError(int code, std::string_view message) {
  return joined("SQLite error ", std::to_string(code), ": '", message, "'");
}

// The contexts of a failed query; `parameters` is empty or starts with
// kWithParameters.
inline std::string contextPrepare(std::string_view sql, std::string_view parameters) {
  return joined("sqlite3_prepare_v2 for query: \"", sql, "\"", parameters);
}
// Names one bound value by its placeholder number. For example, index 2 and value "a" give "...,
// parameter ?2: \"a\"".
inline std::string contextBind(std::string_view sql, int index, std::string_view value) {
  return joined("sqlite3_bind_text for query: \"", sql, "\", parameter ?",
                std::to_string(index), ": \"", value, "\"");
}
inline std::string contextStep(std::string_view sql, std::string_view parameters) {
  return joined("sqlite3_step for query: \"", sql, "\"", parameters);
}
// The type and the column are printed as raw numbers, and the SQL text is not quoted here.
inline std::string unexpectedType(int type, int column, std::string_view sql) {
  return joined("sqlite3_column_type returned unexpected type ", std::to_string(type),
                " in result column ", std::to_string(column), " for: ", sql);
}

// Transactions.
inline std::string commitFailed(int code, std::string_view name, std::string_view message) {
  return joined("Commit failed with sqlite error code ", std::to_string(code), " (", name,
                "): \"", message, "\" - ROLLBACK");
}
// Unlike commitFailed, this text carries the "DatabaseConnection: " prefix itself.
inline std::string rollbackFailed(int code, std::string_view name, std::string_view message) {
  return joined("DatabaseConnection: Rollback failed with sqlite error code ",
                std::to_string(code), " (", name, "): \"", message, "\"");
}
inline std::string singleQueryException(std::string_view what) {
  return joined("Exception during single query: \"", what, "\"");
}
// Only the transaction text announces a rollback; the single-query text does not.
inline std::string transactionException(std::string_view what) {
  return joined("Exception during transaction: \"", what, "\" - ROLLBACK");
}

// Results.
inline std::string rowsWithOtherColumnCounts(std::size_t rows, std::size_t columns) {
  return joined("DatabaseQueryResult with result data for ", std::to_string(rows),
                " rows with different column counts", " (expected ", std::to_string(columns),
                " for each)");
}
// The caller's result name comes first, as in "<result> expected 2 columns but has 3".
inline std::string wrongColumns(std::string_view result, std::size_t expected,
                                std::size_t columns) {
  return joined(result, " expected ", std::to_string(expected), " columns but has ",
                std::to_string(columns));
}
// clang-format on

}  // namespace qor::lrplugin::database::texts

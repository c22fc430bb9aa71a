#include "qor/tessiv/engine/database/sqlite/DatabaseTexts.hpp"

#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

namespace qor::tessiv::engine::database::sqlite {
namespace {

// Texts that callers, logs and stored files depend on, byte for byte.
TEST(DatabaseTextsTest, FixedTextsAreExact) {
  // Both sides are string_view, so the comparison covers exact length. The prefixes end in ": "
  // because a path or message is appended to them, and the creation formats keep their "\n".
  std::pair<std::string_view, std::string_view> const cases[] = {
      {texts::kLogStream, "tessiv_log"},
      {texts::kForeignKeysOn, "PRAGMA foreign_keys = ON;"},
      {texts::kForeignKeysOff, "PRAGMA foreign_keys = OFF;"},
      {texts::kJournalModeWal, "PRAGMA journal_mode=WAL;"},
      {texts::kSynchronousNormal, "PRAGMA synchronous=NORMAL;"},
      {texts::kBeginImmediate, "BEGIN IMMEDIATE"},
      {texts::kOpenedReadOnly,
       "Sqlite3Database: on sqlite3_open_v2: database is opened readonly. check permissions"},
      {texts::kBufferTypeNotImplemented,
       "Sqlite3Database::executeSubQuery: buffer data type not implemented"},
      {texts::kNullColumnName, "nullptr returned by sqlite3_column_name!"},
      {texts::kNullColumnText, "nullptr returned by sqlite3_column_text!"},
      {texts::kReadOnlyPrefix, "Sqlite3Database: database is opened readonly: "},
      {texts::kFileMissingPrefix, "Sqlite3Database: database file does not exist: "},
      {texts::kPoolReset, "DatabaseInterface reset. Call reinitialize function first."},
      {texts::kPoolAlreadyReinitialized,
       "DatabaseInterface already reinitialized. Call reset function first."},
      {texts::kPoolUnableToConnect, "DatabaseInterface: Unable to connect to sqlite database!"},
      {texts::kCreateCannotOpen, "Can't open database: %s\n"},
      {texts::kCreateOpened, "Opened database successfully\n"},
      {texts::kCreateSqlError, "SQL error: %s\n"},
      {texts::kCreateStatementDone, "Table or index created successfully, ID: %i\n"},
  };
  // A failure prints the actual and expected texts, which names the case without an index.
  for (auto const& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

// The log and error lines with values inside, each read whole.
TEST(DatabaseTextsTest, LinesWithValuesAreWhole) {
  // clang-format off
  std::pair<std::string, std::string_view> const cases[] = {
      {texts::errorLogLine(5, "database is locked"),           "Sqlite3Database _handleErrorLog: SQLite error 5: 'database is locked'"},
      {texts::openDatabase("/d/e.db"),                         "Open database \"/d/e.db\""},
      {texts::walRefused("delete"),                            "Sqlite3Database: on sqlite3_exec for \"PRAGMA journal_mode=WAL\": WAL mode is not supported (returned value is delete. expected \"wal\")"},
      {texts::transactionWith(3),                              "Transaction with 3 queries:"},
      {texts::subqueryLog(1, 3, "SELECT 1"),                   "SUBQUERY (1/3): SELECT 1"},
      {texts::pragmaFailed(1, "SQL logic error", "m", "PRAGMA x"),
                                                               "pragma failed with sqlite error code 1 (SQL logic error): 'm': PRAGMA x"},
      {texts::rollingBack(texts::subqueryFailed(0, 19, "constraint failed", "m", "INSERT")),
                                                               "subquery 0 (0 based) failed with sqlite error code 19 (constraint failed): 'm': INSERT - ROLLBACK"},
      {texts::rollbackFailed(5, "database is locked", "m"),    "Error during ROLLBACK, sqlite error code 5 (database is locked): 'm'"},
      {texts::rollbackAfterCommitFailed(5, "database is locked"),
                                                               "Error during ROLLBACK, sqlite error code 5: 'database is locked'"},
      {texts::commitFailed(5, "m", "database is locked"),      "Commit failed with sqlite error code 5 (m): 'database is locked' - ROLLBACK"},
      {texts::rowsChanged("Inserted", 1),                      "Inserted 1 row"},
      {texts::rowsChanged("Deleted", 0),                       "Deleted 0 rows"},
      {texts::subqueryDone("2"),                               "Subquery done in 2 ms"},
      {texts::commitDone("12"),                                "Commit done in 12 ms"},
      {texts::bindText(1, "abc"),                              "Sqlite3Database bind text parameter 1: abc"},
      {texts::bindBlob(2, 16),                                 "Sqlite3Database bind blob parameter 2 with 16 bytes"},
      {texts::bindReal(3, "0.5"),                              "Sqlite3Database bind real parameter 3: 0.5"},
      {texts::stepPrepareFailed("SQL logic error", "m"),       "Error on step 1 (prepare): SQL logic error; m"},
      {texts::stepBindFailed("out of range", "m"),             "Error on step 2 (bind): out of range; m"},
      {texts::stepError("SQL logic error", "m"),               "SQLITE_ERROR SQL logic error; m"},
      {texts::stepOtherFailed("constraint failed", "m"),       "Error on step 3: constraint failed; m"},
      {texts::errorDuring("COMMIT", 5, 5, "database is locked", "m"),
                                                               "Error during COMMIT, sqlite error code 5 (database is locked): 'm'"},
      {texts::errorDuring("COMMIT", 5, 517, "database is locked", "m"),
                                                               "Error during COMMIT, sqlite error code 5 (extended code: 517) (database is locked): 'm'"},
  };
  // clang-format on
  for (auto const& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace qor::tessiv::engine::database::sqlite

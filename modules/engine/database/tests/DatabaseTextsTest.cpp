#include "qor/tessiv/engine/database/sqlite/DatabaseTexts.hpp"

#include <string_view>
#include <utility>

#include <gtest/gtest.h>

namespace qor::tessiv::engine::database::sqlite {
namespace {

// Texts that callers, logs and stored files depend on, byte for byte.
TEST(DatabaseTextsTest, FixedTextsAreExact) {
  std::pair<std::string_view, std::string_view> const cases[] = {
      {texts::kLogStream, "tessiv_log"},
      {texts::kForeignKeysOn, "PRAGMA foreign_keys = ON;"},
      {texts::kForeignKeysOff, "PRAGMA foreign_keys = OFF;"},
      {texts::kJournalModeWal, "PRAGMA journal_mode=WAL;"},
      {texts::kSynchronousNormal, "PRAGMA synchronous=NORMAL;"},
      {texts::kBeginImmediate, "BEGIN IMMEDIATE"},
      {texts::kErrorLogPrefix, "Sqlite3Database _handleErrorLog: SQLite error "},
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
  for (auto const& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace qor::tessiv::engine::database::sqlite

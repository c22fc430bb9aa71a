/*
 * Tests the database layer around its SQLite connection: creating or opening the file and the
 * error code for each kind of failure, how SQLite errors and log notes are reported, converting
 * rows to text, wrapping several statements in one transaction, the connection pool, the busy
 * timeout, the sync level without WAL, and which backup targets are refused. Tests built on
 * ServerDatabaseTest get a fresh file path in a temporary folder, work on it through Database, and
 * check the result on disk through a separate RawDb connection. LogCapture records the "err"
 * stream by default and the "log" stream when that name is given, so a test can tell which stream
 * a message reached.
 */
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.hpp"
#include "ServerDatabaseSupport.hpp"
#include "qor/lrplugin/database/operations/BackupDatabaseOperation.hpp"
#include "qor/lrplugin/database/operations/CreateTablesOperation.hpp"
#include "qor/testing/Files.hpp"

namespace qor::lrplugin::database::testing {
namespace {

namespace fs = std::filesystem;
using Code = DatabaseErrorCode;
using Rows = std::vector<std::string>;
using qor::lrplugin::testing::LogCapture;
using qor::testing::RawDb;

using qor::testing::readFile;

// Sorted by type, then name, as kSchemaQuery returns them; SQLite's own sqlite_ objects are
// filtered out by that query.
Rows const kSchema = {
    "index|culling_clusters_photos_relation_culling_cluster_id_index",
    "index|culling_clusters_photos_relation_photo_id_index",
    "index|culling_clusters_subcollection_type_index",
    "index|culling_collections_name_index",
    "index|culling_collections_photos_relation_photo_id_index",
    "index|update_steps_name_index",
    "table|culling_clusters",
    "table|culling_clusters_photos_relation",
    "table|culling_collections",
    "table|culling_collections_photos_relation",
    "table|update_steps",
};
std::string const kSchemaQuery =
    "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name";

TEST_F(ServerDatabaseTest, TheFirstRunCreatesTheSchemaAndLaterRunsKeepTheFile) {
  {
    // The scope closes this connection before the file is checked and reopened.
    Database database(path, true);
    EXPECT_TRUE(database.isOpened());
    OkayResult okay;
    database.executeOperation(
        Statements{DatabaseQuery("INSERT INTO update_steps (name) VALUES (?1)", {{1, "step"}})},
        okay);
  }
  EXPECT_EQ(RawDb(path).rows(kSchemaQuery), kSchema);
  // The journal mode is stored in the file, so a raw connection still sees WAL.
  EXPECT_EQ(value("PRAGMA journal_mode"), "wal");

  Database again(path, true);
  EXPECT_EQ(query(again, "SELECT name FROM update_steps"), (DatabaseQueryResult::Rows{{"step"}}));
  // Foreign keys and the sync level are set per connection, so they are read through the reopened
  // Database and not through RawDb; synchronous 1 is NORMAL.
  EXPECT_EQ(query(again, "PRAGMA foreign_keys"), (DatabaseQueryResult::Rows{{"1"}}));
  EXPECT_EQ(query(again, "PRAGMA synchronous"), (DatabaseQueryResult::Rows{{"1"}}));
}

TEST_F(ServerDatabaseTest, OpenCreatesLikeTheConstructorAndOnlyOnce) {
  // With false nothing is opened or created until open() is called.
  Database database(path, false);
  EXPECT_FALSE(database.isOpened());
  EXPECT_FALSE(fs::exists(path));
  OkayResult okay;
  EXPECT_EQ(failureOf([&] { database.executeOperation(Statements{}, okay); }),
            (Failure{Code::UNKNOWN, "Database is closed"}));
  database.open();
  EXPECT_TRUE(database.isOpened());
  // A second open() leaves the single schema in place, so the listing is unchanged.
  database.open();
  EXPECT_EQ(RawDb(path).rows(kSchemaQuery), kSchema);
}

TEST_F(ServerDatabaseTest, AFileInAMissingFolderIsNotFoundAndNothingIsCreated) {
  std::string const missing = (folder.path() / "missing" / "tessiv_search.db").string();
  LogCapture log;
  // The error is logged as a thrown DatabaseException, and no folder is created.
  EXPECT_EQ(failureOf([&] { Database(missing, true); }),
            (Failure{Code::DATABASE_NOT_FOUND, "Database file does not exist: " + missing}));
  EXPECT_TRUE(log.has("Throw DatabaseException DATABASE_NOT_FOUND: " + missing)) << log.text();
  Database later(missing, false);
  EXPECT_EQ(failureOf([&] { later.open(); }).code, Code::DATABASE_NOT_FOUND);
  EXPECT_FALSE(later.isOpened());
  EXPECT_FALSE(fs::exists(folder.path() / "missing"));
}

TEST_F(ServerDatabaseTest, AFailedFirstRunLeavesNoFileAndKeepsWhatWasThere) {
  // SQLite cannot make its write-ahead log where a folder of that name is.
  fs::create_directory(path + "-wal");
  EXPECT_THROW(Database(path, true), DatabaseException);
  // The half-made database file is removed, while the directory that was already there is kept.
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_directory(path + "-wal"));
}

TEST_F(ServerDatabaseTest, AnExistingFileIsOpenedAsItIs) {
  RawDb(path).exec("CREATE TABLE other (x INTEGER);");
  // An existing file gets no schema added: only its own table is listed.
  Database database(path, true);
  EXPECT_EQ(query(database, "SELECT name FROM sqlite_master"),
            (DatabaseQueryResult::Rows{{"other"}}));

  // A file that is not a database is reported, and left alone.
  std::string const damaged = folder.file("damaged.db");
  // 4096 bytes of text, without a valid SQLite header.
  std::string const garbage(4096, 'x');
  qor::testing::writeFile(damaged, garbage);
  LogCapture log;
  // The damaged file is reported by code, left byte for byte as it was, and not logged as a thrown
  // exception.
  EXPECT_EQ(failureOf([&] { Database(damaged, true); }).code, Code::DATABASE_DAMAGED);
  EXPECT_EQ(readFile(damaged), garbage);
  EXPECT_EQ(log.text().find("Throw DatabaseException"), std::string::npos)
      << "damaged files are not reported as thrown";

  // A folder exists, but cannot be opened.
  fs::create_directory(folder.path() / "folder.db");
  EXPECT_EQ(failureOf([&] { Database((folder.path() / "folder.db").string(), true); }).code,
            Code::DATABASE_CAN_NOT_OPEN);
}

TEST_F(ServerDatabaseTest, SqliteFailuresCarryTheirCallAndMessage) {
  Database database(path, true);
  LogCapture log;
  struct Case {
    DatabaseQuery query;
    Failure failure;
  };
  // Each message names the failing call, the query text, the parameters and SQLite's code and
  // text: a syntax error at prepare lists every parameter; binding ?3 in a one-parameter statement
  // fails with code 25; a duplicate name gives constraint code 19 with extended code 2067; and a
  // blob value, type 4, in the second column is refused with zero-based column number 1.
  Case const cases[] = {
      {DatabaseQuery("SELEC ?1", {{1, "a"}, {2, "b"}}),
       {Code::UNKNOWN,
        "Error during: sqlite3_prepare_v2 for query: \"SELEC ?1\" with parameters: ?1: \"a\", "
        "?2: \"b\", sqlite error code 1 (SQL logic error): 'near \"SELEC\": syntax error'"}},
      {DatabaseQuery("SELECT ?1", {{3, "x"}}),
       {Code::UNKNOWN,
        "Error during: sqlite3_bind_text for query: \"SELECT ?1\", parameter ?3: \"x\", sqlite "
        "error code 25 (column index out of range): 'column index out of range'"}},
      {DatabaseQuery(
           "INSERT INTO culling_collections (id, name, configuration) VALUES (1, ?1, ''), "
           "(2, ?1, '')",
           {{1, "p"}}),
       {Code::UNKNOWN,
        "Error during: sqlite3_step for query: \"INSERT INTO culling_collections (id, name, "
        "configuration) VALUES (1, ?1, ''), (2, ?1, '')\" with parameters: ?1: \"p\", sqlite "
        "error code 19 (extended code: 2067) (constraint failed): 'UNIQUE constraint failed: "
        "culling_collections.name'"}},
      {DatabaseQuery("SELECT 1, x'00'"),
       {Code::UNKNOWN,
        "sqlite3_column_type returned unexpected type 4 in result column 1 for: SELECT 1, x'00'"}},
  };
  for (Case const& c : cases) {
    RowsResult rows;
    EXPECT_EQ(failureOf([&] { database.executeOperation(Statements{c.query}, rows); }), c.failure);
    // A failed statement leaves its result unparsed.
    EXPECT_FALSE(rows.parsed());
  }
  EXPECT_TRUE(log.has("Throw DatabaseException UNKNOWN: " + cases[0].failure.description));
  // A DatabaseException prints its numeric code, 9 for EMPTY_RESULT here, between the prefix and
  // the description.
  EXPECT_EQ(std::string(DatabaseException(Code::EMPTY_RESULT, "none").what()),
            "DatabaseException: 9: none");
}

// An automatic index (SQLITE_WARNING_AUTOINDEX), SQLite's hint about a
// query plan, reached the "err" stream as an error, twice for every keyword
// search with excluded keywords. A notice or warning is an information line
// of "log"; an error stays on "err" with its call site.
TEST(ServerDatabaseLog, SqliteNotesAreInformationAndErrorsStayErrors) {
  struct Case {
    int code;
    char const* message;
    bool error;
  };
  // clang-format off
  Case const cases[] = {
      {SQLITE_WARNING_AUTOINDEX,   "automatic index on images_annotations(annotation)", false},
      {SQLITE_NOTICE_RECOVER_WAL,  "recovered 12 frames from WAL file",                 false},
      {SQLITE_ERROR,               "no such table: photos",                             true},
      {SQLITE_IOERR_READ,          "disk I/O error",                                    true},
  };
  // clang-format on
  for (Case const& c : cases) {
    SCOPED_TRACE(c.code);
    LogCapture errors;
    LogCapture information("log");
    // The log callback is called directly with no user data; it must pick the stream from the code
    // alone.
    callbackFunction(nullptr, c.code, c.message);
    // Both streams carry the same text, with the numeric code and the message in quotes.
    std::string const text = "SQLite error " + std::to_string(c.code) + ": '" + c.message + "'\n";
    if (c.error) {
      EXPECT_EQ(information.text(), "");
      EXPECT_NE(errors.text().find(" - [ ### ERROR ### ] - [in Database::callbackFunction:"),
                std::string::npos)
          << errors.text();
      EXPECT_NE(errors.text().find("] " + text), std::string::npos) << errors.text();
    } else {
      EXPECT_EQ(errors.text(), "");
      EXPECT_NE(information.text().find(" - [INFO] - " + text), std::string::npos)
          << information.text();
    }
  }
}

// Every value comes back as text: NULL as an empty string, 2.5 as "2.5", and unnamed columns take
// their expression text as their name.
TEST_F(ServerDatabaseTest, RowsComeBackAsTexts) {
  Database database(path, true);
  RowsResult result;
  database.executeOperation(
      Statements{DatabaseQuery("SELECT NULL AS a, 1 AS b, 2.5, 'x' AS d, ''")}, result);
  EXPECT_EQ(result.rows().columnNames(), (DatabaseQueryResult::Names{"a", "b", "2.5", "d", "''"}));
  EXPECT_EQ(result.rows().rows(), (DatabaseQueryResult::Rows{{"", "1", "2.5", "x", ""}}));

  RowsResult none;
  // A query with no rows still parses, with neither column names nor rows.
  database.executeOperation(Statements{DatabaseQuery("SELECT 1 WHERE 0")}, none);
  EXPECT_TRUE(none.parsed());
  EXPECT_TRUE(none.rows().columnNames().empty());
  EXPECT_TRUE(none.rows().rows().empty());

  RowsResult nothing;
  database.executeOperation(Statements{}, nothing);
  EXPECT_TRUE(nothing.parsed());
  EXPECT_TRUE(nothing.rows().rows().empty());

  // Only the last statement's rows reach the result.
  RowsResult last;
  database.executeOperation(Statements{DatabaseQuery("SELECT 1"), DatabaseQuery("SELECT 2")}, last);
  EXPECT_EQ(last.rows().rows(), (DatabaseQueryResult::Rows{{"2"}}));
}

TEST(DatabaseQueryResult, CopiedRowsAreCheckedForTheirShape) {
  DatabaseQueryResult::Names const none;
  DatabaseQueryResult::Rows const one = {{"1"}};
  // Rows without column names are refused, as is any row whose width differs from the name count.
  EXPECT_EQ(failureOf([&] { DatabaseQueryResult(none, one); }),
            (Failure{Code::UNEXPECTED_RESULT,
                     "DatabaseQueryResult with result data but without column names"}));
  DatabaseQueryResult::Names const names = {"a"};
  DatabaseQueryResult::Rows const rows = {{"1"}, {"2", "3"}};
  EXPECT_EQ(failureOf([&] { DatabaseQueryResult(names, rows); }),
            (Failure{Code::UNEXPECTED_RESULT,
                     "DatabaseQueryResult with result data for 2 rows with different column "
                     "counts (expected 1 for each)"}));
  EXPECT_EQ(DatabaseQueryResult(names, DatabaseQueryResult::Rows{{"1"}}).rows().size(), 1u);
}

TEST_F(ServerDatabaseTest, TwoOrMoreStatementsFormOneTransaction) {
  Database database(path, true);
  OkayResult okay;
  EXPECT_EQ(failureOf([&] {
              database.executeOperation(
                  Statements{DatabaseQuery("INSERT INTO update_steps (name) VALUES ('a')"),
                             DatabaseQuery("INSERT INTO update_steps (name) VALUES ('b')"),
                             DatabaseQuery("INSERT INTO missing (name) VALUES ('c')")},
                  okay);
            }).code,
            Code::UNKNOWN);
  // The third statement fails on a missing table, and the first two inserts are rolled back with
  // it.
  EXPECT_EQ(value("SELECT count(*) FROM update_steps"), "0");
  // The connection is free again and has no transaction open.
  database.executeOperation(
      Statements{DatabaseQuery("INSERT INTO update_steps (name) VALUES ('a')"),
                 DatabaseQuery("INSERT INTO update_steps (name) VALUES ('b')")},
      okay);
  EXPECT_EQ(value("SELECT group_concat(name) FROM update_steps"), "a,b");
}

// Three concurrent operations each hold their own connection; afterwards the pool hands out the
// lowest-numbered free connection and adds a new one only when all are taken.
TEST_F(ServerDatabaseTest, ConcurrentCallersGetConnectionsOfTheirOwnThatLaterCallsReuse) {
  Database database(path, true);
  // Three operations that can only finish once all three are running at
  // once.
  std::mutex mutex;
  std::condition_variable arrived;
  int running = 0;
  class Meet final : public DatabaseResult {
   public:
    Meet(std::mutex& mutex, std::condition_variable& arrived, int& running)
        : mutex_(mutex), arrived_(arrived), running_(running) {}
    // parse runs while the operation holds its connection, so waiting here keeps three connections
    // busy at once; the 20-second limit makes a serial pool end with met false instead of hanging.
    void parse(DatabaseQueryResult const&) override {
      std::unique_lock lock(mutex_);
      ++running_;
      arrived_.notify_all();
      met = arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return running_ >= 3; });
    }
    bool met = false;

   private:
    std::mutex& mutex_;
    std::condition_variable& arrived_;
    int& running_;
  };
  // The three copies share the mutex, condition variable and counter through their reference
  // members.
  std::vector<Meet> results(3, Meet(mutex, arrived, running));
  std::vector<std::thread> callers;
  for (Meet& result : results) {
    callers.emplace_back(
        [&] { database.executeOperation(Statements{DatabaseQuery("SELECT 1")}, result); });
  }
  for (std::thread& caller : callers) caller.join();
  for (Meet const& result : results) EXPECT_TRUE(result.met);

  // The pool holds connections 0, 1 and 2; the first free one is handed out.
  DatabaseConnection& first = database.getConnection();
  DatabaseConnection& second = database.getConnection();
  DatabaseConnection& third = database.getConnection();
  EXPECT_EQ(std::vector<std::uint64_t>({first.index(), second.index(), third.index()}),
            (std::vector<std::uint64_t>{0, 1, 2}));
  database.releaseConnection(second);
  // Released connection 1 is the first free one, so it is handed out again.
  EXPECT_EQ(&database.getConnection(), &second);
  // With 0 to 2 all taken, a new connection with index 3 is made.
  DatabaseConnection& fourth = database.getConnection();
  EXPECT_EQ(fourth.index(), 3u);
  for (DatabaseConnection* connection : {&first, &second, &third, &fourth}) {
    database.releaseConnection(*connection);
  }
  // With all four free again, the lowest index comes first.
  EXPECT_EQ(database.getConnection().index(), 0u);
  database.releaseConnection(first);
}

TEST_F(ServerDatabaseTest, ALockHeldElsewhereFailsBusyAfterOneTimeout) {
  // BEGIN IMMEDIATE was retried every 10 ms for ever, each try waiting up to
  // the busy timeout, so a lock another process kept hung the worker.
  Database database(path, true, std::chrono::milliseconds(300));
  RawDb other(path);
  // The raw connection keeps the write lock until its COMMIT below.
  other.exec("BEGIN IMMEDIATE");
  LogCapture log;
  OkayResult okay;
  auto const started = std::chrono::steady_clock::now();
  Failure const busy = failureOf([&] {
    database.executeOperation(
        Statements{DatabaseQuery("INSERT INTO update_steps (name) VALUES ('a')"),
                   DatabaseQuery("INSERT INTO update_steps (name) VALUES ('b')")},
        okay);
  });
  auto const waited = std::chrono::steady_clock::now() - started;
  // The two-statement operation fails at its BEGIN IMMEDIATE with DATABASE_BUSY after about one
  // timeout, at least 250 ms and under 5 s.
  EXPECT_EQ(busy.code, Code::DATABASE_BUSY);
  EXPECT_EQ(busy.description,
            "Error during: Begin immediate, sqlite error code 5 (database is locked): 'database is "
            "locked'");
  EXPECT_TRUE(log.has("Throw DatabaseException DATABASE_BUSY: " + busy.description));
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  EXPECT_LT(waited, std::chrono::seconds(5));

  // A single statement waits as long, once.
  EXPECT_EQ(failureOf([&] {
              database.executeOperation(
                  Statements{DatabaseQuery("INSERT INTO update_steps (name) VALUES ('a')")}, okay);
            }).code,
            Code::DATABASE_BUSY);

  // Once the lock is released the same operation succeeds on the same Database.
  other.exec("COMMIT");
  database.executeOperation(
      Statements{DatabaseQuery("INSERT INTO update_steps (name) VALUES ('a')"),
                 DatabaseQuery("INSERT INTO update_steps (name) VALUES ('b')")},
      okay);
  EXPECT_EQ(value("SELECT count(*) FROM update_steps"), "2");
}

TEST_F(ServerDatabaseTest, WithoutWalTheConnectionSyncsFully) {
  // Where WAL was refused the connection switched syncing off, so a power
  // loss could leave a damaged file.
  LogCapture infoLines("log");
  // The dot-file locking layer has no shared memory, so SQLite refuses WAL.
  sqlite3_vfs* const usual = sqlite3_vfs_find(nullptr);
  // The second argument 1 makes the dot-file VFS the default for new connections; the previous
  // default is restored once the database is closed.
  sqlite3_vfs_register(sqlite3_vfs_find("unix-dotfile"), 1);
  {
    Database database(path, true);
    EXPECT_EQ(query(database, "PRAGMA journal_mode"), (DatabaseQueryResult::Rows{{"delete"}}));
    // Journal mode falls back to delete, and the sync level is 2, FULL.
    EXPECT_EQ(query(database, "PRAGMA synchronous"), (DatabaseQueryResult::Rows{{"2"}}));
  }
  sqlite3_vfs_register(usual, 1);
  // The refused WAL switch is an information line on "log", not an error.
  EXPECT_NE(
      infoLines.text().find(
          "DatabaseConnection: on sqlite3_exec for \"PRAGMA journal_mode=WAL\": WAL mode is not "
          "supported (returned value is delete. expected \"wal\")"),
      std::string::npos)
      << infoLines.text();
}

TEST_F(ServerDatabaseTest, BackupsNeverWriteTheLiveFiles) {
  // VACUUM INTO wrote wherever the request said, also into the open
  // database's journal files, where a new one would later be read as the
  // live journal.
  Database database(path, true);
  OkayResult okay;
  database.executeOperation(
      Statements{DatabaseQuery("INSERT INTO update_steps (name) VALUES ('kept')")}, okay);
  fs::create_symlink(path + "-journal", folder.file("link.db"));
  LogCapture log;
  // The database file, its three journal files, a symlink to the journal file and a "./" spelling
  // of the database path are all refused, so the target is resolved to the real file before it is
  // compared.
  for (std::string const& target : {path, path + "-wal", path + "-shm", path + "-journal",
                                    folder.file("link.db"), folder.file("./tessiv_search.db")}) {
    EXPECT_EQ(failureOf([&] { database.executeOperation(BackupDatabaseOperation(target), okay); }),
              (Failure{Code::FILE_IO, "Target is a file of the open database: " + target}));
    EXPECT_TRUE(log.has("Throw DatabaseException FILE_IO: Target is a file of the open database: " +
                        target));
  }
  // No refused attempt creates the journal file that the symlink points to.
  EXPECT_FALSE(fs::exists(path + "-journal"));

  std::string const copy = folder.file("copy.db");
  // A fresh file is written as a copy that holds the committed row.
  database.executeOperation(BackupDatabaseOperation(copy), okay);
  EXPECT_EQ(RawDb(copy).value("SELECT name FROM update_steps"), "kept");
  // SQLite writes no copy over a file that is not empty.
  EXPECT_EQ(failureOf([&] { database.executeOperation(BackupDatabaseOperation(copy), okay); }).code,
            Code::UNKNOWN);
}

}  // namespace
}  // namespace qor::lrplugin::database::testing

/*
 * Exercises Sqlite3Database on real files and in-memory databases. It covers how executeQuery
 * turns a transaction of subqueries into a RawQueryResult, how failures become error text or a
 * TessivException with a status code, and how a connection is opened and configured. Most tests
 * use the ScriptedFileTest fixture, whose script creates tables t and kv in the file at path,
 * while the open tests use their own TempFolder. A second raw connection, RawDb, holds locks to
 * drive the busy paths, and LogCapture collects the tessiv_log output that the logging tests
 * search.
 */
#include "qor/tessiv/engine/database/sqlite/Sqlite3Database.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestDatabase.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"
#include "qor/testing/LogCapture.hpp"

namespace qor::tessiv::engine::database::sqlite {
namespace {

using error_handling::StatusCodes;
using error_handling::TessivException;
using qor::tessiv::testing::RawDb;
using qor::tessiv::testing::TempFolder;
using qor::tessiv::testing::thrown;

// Copies the characters of text into the byte vector that a QueryParameter carries.
std::vector<char> chars(std::string const& text) { return {text.begin(), text.end()}; }

// Shorthand for one subquery, so a transaction can be written as a braced list of sql(...) calls.
SubQuery sql(std::string text, QueryParameters parameters = {}) {
  return SubQuery{std::move(text), std::move(parameters)};
}

class Sqlite3DatabaseTest : public qor::tessiv::testing::ScriptedFileTest {
 protected:
  // Each test starts with t, whose x rejects NULL for the constraint tests, and kv for the binding
  // test.
  Sqlite3DatabaseTest()
      : ScriptedFileTest("CREATE TABLE t (x INTEGER NOT NULL); CREATE TABLE kv (k TEXT, v BLOB);") {
  }
};

TEST_F(Sqlite3DatabaseTest, RawResultEncodesEveryStorageClass) {
  Sqlite3Database db(path, false);
  // One row with a column of each storage class: integer, real, text, blob and NULL.
  RawQueryResult const r =
      db.executeQuery({sql("SELECT 42 AS i, 0.5 AS r, 'abc' AS t, x'000102' AS b, NULL AS n")});
  EXPECT_EQ(r.errorDescription, "");
  EXPECT_EQ(r.columnCount, 5u);
  EXPECT_EQ(r.rowCount, 1u);
  EXPECT_EQ(r.columnNames, (std::vector<std::string>{"i", "r", "t", "b", "n"}));
  ASSERT_EQ(r.cells.size(), 5u);
  EXPECT_EQ(r.cells[0], "42");
  EXPECT_EQ(r.cells[1], "0.5");
  EXPECT_EQ(r.cells[2], "abc");
  // A blob's bytes, zero byte included, come back unchanged in the cell.
  EXPECT_EQ(r.cells[3], std::string("\0\1\2", 3));
  // NULL becomes an empty string, the same text that an empty TEXT value gives.
  EXPECT_EQ(r.cells[4], "");
}

// Asked to hold blobs apart, the connection keeps every other cell as it was
// and puts each blob's bytes, in cell order, where its span says.
TEST_F(Sqlite3DatabaseTest, BlobsApartLieInOneStoreInCellOrder) {
  Sqlite3Database db(path, false);
  // Two rows of four columns. The first row has a three-byte blob; the second has an empty blob
  // and ends with an 11-byte blob.
  std::string const select =
      "SELECT 42 AS i, 'abc' AS t, x'000102' AS b, NULL AS n UNION ALL "
      "SELECT 7, 'file:///a/path/longer/than/a/short/string.jpg', x'', x'ff00ee00dd00cc00bb00aa'";
  TransactionQueries apart{sql(select)};
  apart.setBlobsApart(true);
  RawQueryResult const plain = db.executeQuery({sql(select)});
  // The same SELECT runs both ways, so each plain cell is the reference for its split counterpart.
  RawQueryResult const r = db.executeQuery(apart);
  ASSERT_EQ(r.errorDescription, "");
  EXPECT_FALSE(plain.blobsApart);
  EXPECT_TRUE(plain.blobBytes.empty() && plain.blobEnds.empty());
  EXPECT_TRUE(r.blobsApart);
  ASSERT_EQ(r.cells.size(), 8u);
  ASSERT_EQ(r.blobEnds.size(), 8u);
  for (std::size_t i = 0; i < r.cells.size(); ++i) {
    // blobEnds holds cumulative end offsets, so cell i's bytes run from the previous end, or 0, up
    // to its own end.
    std::size_t const begin = i == 0 ? 0 : r.blobEnds[i - 1];
    std::string const held(r.blobBytes.begin() + static_cast<std::ptrdiff_t>(begin),
                           r.blobBytes.begin() + static_cast<std::ptrdiff_t>(r.blobEnds[i]));
    // A cell holds either text or blob bytes, never both, and joining the two rebuilds the plain
    // cell.
    EXPECT_TRUE(r.cells[i].empty() || held.empty()) << i;
    EXPECT_EQ(r.cells[i] + held, plain.cells[i]) << i;
  }
  EXPECT_EQ(r.cells[1], "abc");
  EXPECT_EQ(r.cells[2], "");
  // 3 bytes of x'000102' plus 11 of the last blob; the empty blob adds nothing.
  EXPECT_EQ(r.blobBytes.size(), 3u + 11u);
}

TEST_F(Sqlite3DatabaseTest, OnlyTheLastStatementDeliversRows) {
  Sqlite3Database db(path, true);
  // An empty transaction is no error and returns no rows or columns.
  RawQueryResult const empty = db.executeQuery(TransactionQueries{});
  EXPECT_EQ(empty.errorDescription, "");
  EXPECT_EQ(empty.rowCount + empty.columnCount, 0u);

  RawQueryResult const afterInsert =
      db.executeQuery({sql("INSERT INTO t VALUES (7)"), sql("SELECT x FROM t")});
  EXPECT_EQ(afterInsert.cells, std::vector<std::string>{"7"});

  RawQueryResult const twoSelects = db.executeQuery({sql("SELECT 1, 2"), sql("SELECT 3")});
  // Only the last subquery's rows and columns reach the result.
  EXPECT_EQ(twoSelects.cells, std::vector<std::string>{"3"});
  EXPECT_EQ(twoSelects.columnCount, 1u);

  RawQueryResult const write = db.executeQuery({sql("INSERT INTO t VALUES (8)")});
  EXPECT_EQ(write.columnCount + write.rowCount, 0u);
  EXPECT_TRUE(write.cells.empty() && write.columnNames.empty());

  // A SELECT that finds no row reports zero columns too, with no column names.
  RawQueryResult const noRow = db.executeQuery({sql("SELECT x FROM t WHERE x < 0")});
  EXPECT_EQ(noRow.columnCount + noRow.rowCount, 0u);
  EXPECT_TRUE(noRow.columnNames.empty());

  // Only the first statement of a text runs.
  db.executeQuery({sql("INSERT INTO t VALUES (9); INSERT INTO t VALUES (10);")});
  // Rows 7, 8 and 9 exist; the insert of 10 after the first semicolon never ran.
  EXPECT_EQ(db.executeQuery({sql("SELECT count(*) FROM t")}).cells, std::vector<std::string>{"3"});
}

TEST_F(Sqlite3DatabaseTest, ParametersAreBoundByNumberWithTheirExactBytes) {
  Sqlite3Database db(path, false);
  QueryParameters parameters;
  // The numbers, not the map's order, decide each placeholder: ?2 gets the blob with an embedded
  // zero byte.
  parameters[2] = {chars(std::string("b\0c", 3)), QueryParameterDataType::blob};
  parameters[1] = {chars("key"), QueryParameterDataType::text};
  db.executeQuery({sql("INSERT INTO kv VALUES (?1, ?2)", parameters)});
  // Empty values bind an empty text and an empty blob, not NULL.
  QueryParameters empties{{1, QueryParameter{std::vector<char>{}, QueryParameterDataType::text}},
                          {2, QueryParameter{std::vector<char>{}, QueryParameterDataType::blob}}};
  db.executeQuery({sql("INSERT INTO kv VALUES (?1, ?2)", empties)});
  // typeof and length show the stored classes and all three blob bytes kept.
  RawQueryResult const r =
      db.executeQuery({sql("SELECT k, v, typeof(k), typeof(v), length(v) FROM kv ORDER BY rowid")});
  EXPECT_EQ(r.cells, (std::vector<std::string>{"key", std::string("b\0c", 3), "text", "blob", "3",
                                               "", "", "text", "blob", "0"}));
}

TEST_F(Sqlite3DatabaseTest, FailingStatementRollsBackTheWholeTransaction) {
  qor::testing::LogCapture log("tessiv_log");
  Sqlite3Database db(path, false);
  RawQueryResult const r =
      db.executeQuery({sql("INSERT INTO t VALUES (1)"), sql("INSERT INTO t VALUES (NULL)"),
                       sql("INSERT INTO t VALUES (3)")});
  // The description starts with the failing subquery's 0-based index and SQLite's code, 19 for a
  // constraint failure.
  EXPECT_EQ(r.errorDescription.rfind("Error during subquery 1, sqlite error code 19", 0), 0u)
      << r.errorDescription;
  EXPECT_NE(r.errorDescription.find("NOT NULL constraint failed: t.x"), std::string::npos);
  EXPECT_NE(log.text().find("subquery 1 (0 based) failed with sqlite error code 19"),
            std::string::npos);
  EXPECT_NE(log.text().find(" - ROLLBACK"), std::string::npos);
  // The first INSERT was rolled back with the failing second one, and the third never ran.
  EXPECT_EQ(db.executeQuery({sql("SELECT count(*) FROM t")}).cells, std::vector<std::string>{"0"});
  // No transaction stays open: the next one commits normally.
  EXPECT_EQ(db.executeQuery({sql("INSERT INTO t VALUES (4)"), sql("SELECT x FROM t")}).cells,
            std::vector<std::string>{"4"});
}

TEST_F(Sqlite3DatabaseTest, FailureTextKeepsTheFailuresOwnMessageAcrossTheRollback) {
  // The error text was built after ROLLBACK had run, so it reported extended
  // code 0 and the message 'not an error' instead of the failure's own.
  Sqlite3Database db(path, false);
  // c's reference is deferred, so a bad pid is caught only at COMMIT.
  db.executeQuery({sql("CREATE TABLE p (id INTEGER PRIMARY KEY)"),
                   sql("CREATE TABLE c (pid INTEGER REFERENCES p(id) DEFERRABLE INITIALLY "
                       "DEFERRED)")});
  struct Case {
    TransactionQueries queries;
    std::string startsWith;
    std::vector<std::string> cells;  // the rows the failed transaction still returns
  };
  // 1299 and 787 are SQLite's extended codes for NOT NULL and foreign key failures. The first case
  // fails at subquery 1's step; the second fails at COMMIT, after its SELECT has already produced
  // a row.
  std::vector<Case> const cases = {
      {{sql("INSERT INTO t VALUES (1)"), sql("INSERT INTO t VALUES (NULL)")},
       "Error during subquery 1, sqlite error code 19 (extended code: 1299) (constraint failed): "
       "'NOT NULL constraint failed: t.x': Error on step 3: ",
       {}},
      {{sql("INSERT INTO c VALUES (5)"), sql("SELECT count(*) FROM c")},
       "Error during COMMIT, sqlite error code 19 (extended code: 787) (constraint failed): "
       "'FOREIGN KEY constraint failed'",
       {"1"}},
  };
  for (auto const& c : cases) {
    RawQueryResult const r = db.executeQuery(c.queries);
    EXPECT_EQ(r.errorDescription.rfind(c.startsWith, 0), 0u) << r.errorDescription;
    EXPECT_EQ(r.cells, c.cells);
  }
  // Both failed transactions were rolled back, so neither t nor c keeps a row.
  EXPECT_EQ(
      db.executeQuery({sql("SELECT (SELECT count(*) FROM t) + (SELECT count(*) FROM c)")}).cells,
      std::vector<std::string>{"0"});
}

TEST_F(Sqlite3DatabaseTest, SqlErrorsThatAreDataComeBackAsText) {
  Sqlite3Database db(path, false);
  struct Case {
    TransactionQueries queries;
    std::string startsWith;
    std::string contains;
  };
  // The statement has one placeholder, so binding number 5 fails with SQLite's range error, 25.
  QueryParameters unused{{5, {chars("x"), QueryParameterDataType::text}}};
  // Errors name the stage that failed: step 1 prepares and step 2 binds.
  std::vector<Case> const cases = {
      {{sql("SELEC 1")},
       "Error during subquery 0, sqlite error code 1",
       "Error on step 1 (prepare): "},
      {{sql("SELECT * FROM missing")}, "Error during subquery 0", "no such table: missing"},
      {{sql("SELECT ?1", unused)},
       "Error during subquery 0, sqlite error code 25",
       "Error on step 2 (bind): column index out of range"},
  };
  for (auto const& c : cases) {
    RawQueryResult const r = db.executeQuery(c.queries);
    EXPECT_EQ(r.errorDescription.rfind(c.startsWith, 0), 0u) << r.errorDescription;
    EXPECT_NE(r.errorDescription.find(c.contains), std::string::npos) << r.errorDescription;
  }
}

TEST_F(Sqlite3DatabaseTest, UnknownParameterKindThrowsAndRollsBack) {
  Sqlite3Database db(path, false);
  // 7 matches none of the data types that the connection knows how to bind.
  QueryParameters odd{{1, {chars("1"), static_cast<QueryParameterDataType>(7)}}};
  TessivException const e = thrown([&] {
    db.executeQuery({sql("INSERT INTO t VALUES (5)"), sql("INSERT INTO t VALUES (?1)", odd)});
  });
  EXPECT_EQ(e.statusCode(), StatusCodes::INVALID_ARGUMENT);
  EXPECT_EQ(e.description(), "Sqlite3Database::executeSubQuery: buffer data type not implemented");
  // The exception still left no row, because the first INSERT was rolled back.
  EXPECT_EQ(db.executeQuery({sql("SELECT count(*) FROM t")}).cells, std::vector<std::string>{"0"});
}

TEST(Sqlite3DatabaseOpenTest, MissingFileGives208AndCreatesNothing) {
  TempFolder folder;
  // The attempt creates neither a missing file nor a file in a missing folder.
  for (std::string const& path : {folder.file("absent.db"), folder.file("no/such/dir.db")}) {
    TessivException const e = thrown([&] { Sqlite3Database db(path, false); });
    EXPECT_EQ(e.statusCode(), StatusCodes::DATABASE_FILE_MISSING);
    EXPECT_EQ(e.description(), "Sqlite3Database: database file does not exist: " + path);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  // The folder stays empty, so no journal or other side file is left behind either.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  // An empty name would give SQLite's private temporary database.
  EXPECT_EQ(thrown([] { Sqlite3Database db("", false); }).statusCode(),
            StatusCodes::DATABASE_FILE_MISSING);
}

TEST(Sqlite3DatabaseOpenTest, ReadOnlyFileGives211AndReadOnlyWritesGive209) {
  TempFolder folder;
  std::string const path = folder.file("ro.db");
  RawDb(path).exec("CREATE TABLE t (x)");
  // A read-only URI fails at open with DATABASE_READ_ONLY.
  TessivException const atOpen =
      thrown([&] { Sqlite3Database db("file:" + path + "?mode=ro", false); });
  EXPECT_EQ(atOpen.statusCode(), StatusCodes::DATABASE_READ_ONLY);
  EXPECT_EQ(atOpen.description(),
            "Sqlite3Database: on sqlite3_open_v2: database is opened readonly. check permissions");

  Sqlite3Database db(path, false);
  // query_only lets the connection open normally but makes writes fail with SQLite's read-only
  // code 8, reported as DATABASE_CANNOT_OPEN.
  db.executeQuery({sql("PRAGMA query_only = 1;")});
  TessivException const onWrite =
      thrown([&] { db.executeQuery({sql("INSERT INTO t VALUES (1)")}); });
  EXPECT_EQ(onWrite.statusCode(), StatusCodes::DATABASE_CANNOT_OPEN);
  EXPECT_EQ(
      onWrite.description().rfind("Sqlite3Database: database is opened readonly: Error during "
                                  "subquery 0, sqlite error code 8",
                                  0),
      0u)
      << onWrite.description();
}

TEST(Sqlite3DatabaseOpenTest, NotADatabaseIsRefused) {
  TempFolder folder;
  std::string const path = folder.file("garbage.db");
  {
    std::ofstream out(path);
    // 8192 bytes of text give SQLite a file without a database header.
    out << std::string(8192, 'x');
  }
  // The refusal may come at open or at the first query, so both run inside thrown.
  auto const code = thrown([&] {
                      Sqlite3Database db(path, false);
                      db.executeQuery({sql("SELECT * FROM sqlite_master")});
                    }).statusCode();
  // Either status is accepted, depending on which check rejects the file first.
  EXPECT_TRUE(code == StatusCodes::DATABASE_CANNOT_OPEN || code == StatusCodes::DATABASE_CORRUPT)
      << code;
}

TEST_F(Sqlite3DatabaseTest, BusyWaitIsBoundedAndReports204) {
  // BEGIN IMMEDIATE used to be retried for as long as another process held
  // the write lock, so a stuck writer hung the engine for good.
  BusyLimits const limits{std::chrono::milliseconds(300)};
  // The third constructor argument caps how long a locked database is waited for.
  Sqlite3Database db(path, false, limits);
  RawDb other(path);
  // The other connection takes the write lock and keeps it with an uncommitted row.
  other.exec("BEGIN IMMEDIATE; INSERT INTO t VALUES (99);");

  auto const start = std::chrono::steady_clock::now();
  TessivException const inTransaction = thrown([&] {
    db.executeQuery({sql("INSERT INTO t VALUES (1)"), sql("INSERT INTO t VALUES (2)")});
  });
  auto const waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(inTransaction.statusCode(), StatusCodes::DATABASE_BUSY);
  // A multi-statement transaction waits at BEGIN IMMEDIATE and fails there with SQLite's busy
  // code, 5.
  EXPECT_EQ(inTransaction.description().rfind(
                "Sqlite3Database: Error during Begin immediate, sqlite error code 5", 0),
            0u)
      << inTransaction.description();
  // The wait lasts at least the 300 ms budget and ends well before 20 s.
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::seconds(20));

  TessivException const single =
      thrown([&] { db.executeQuery({sql("INSERT INTO t VALUES (1)")}); });
  EXPECT_EQ(single.statusCode(), StatusCodes::DATABASE_BUSY);
  // A single statement fails at subquery 0 with the same status.
  EXPECT_NE(single.description().find("Error during subquery 0"), std::string::npos);

  other.exec("COMMIT");
  // Both earlier attempts failed, so once the other connection commits its 99, the count is that
  // row plus this one: 2.
  EXPECT_EQ(db.executeQuery({sql("INSERT INTO t VALUES (1)"), sql("SELECT count(*) FROM t")}).cells,
            std::vector<std::string>{"2"});
}

TEST_F(Sqlite3DatabaseTest, LockReleasedWithinTheBusyBudgetLetsTheQueryRun) {
  Sqlite3Database db(path, false);
  RawDb other(path);
  // Runs the wait twice, with a two-statement transaction and then with a single statement,
  // because the two fail at different stages when the wait runs out.
  for (std::size_t statements : {2u, 1u}) {
    SCOPED_TRACE(statements);
    other.exec("BEGIN IMMEDIATE; INSERT INTO t VALUES (99);");
    std::thread release([&] {
      // The lock is held a while, well within the budget, so the query
      // meets it and has to wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      other.exec("COMMIT");
    });
    TransactionQueries queries;
    for (std::size_t i = 0; i < statements; ++i)
      queries.queries.push_back(sql("INSERT INTO t VALUES (1)"));
    RawQueryResult const result = db.executeQuery(queries);
    release.join();
    EXPECT_EQ(result.errorDescription, "");
  }
  // Each pass adds the other's committed 99 plus this connection's rows: 1 + 2 + 1 + 1 = 5.
  EXPECT_EQ(db.executeQuery({sql("SELECT count(*) FROM t")}).cells, std::vector<std::string>{"5"});
}

TEST_F(Sqlite3DatabaseTest, FileRunsInWalWithSynchronousNormal) {
  Sqlite3Database db(path, false);
  EXPECT_TRUE(db.isConnected());
  // On a file the connection runs in WAL, with synchronous 1 (NORMAL) and foreign keys on.
  EXPECT_EQ(db.executeQuery({sql("PRAGMA journal_mode")}).cells, std::vector<std::string>{"wal"});
  EXPECT_EQ(db.executeQuery({sql("PRAGMA synchronous")}).cells, std::vector<std::string>{"1"});
  EXPECT_EQ(db.executeQuery({sql("PRAGMA foreign_keys")}).cells, std::vector<std::string>{"1"});
}

TEST(Sqlite3DatabaseWalTest, WithoutWalSynchronousStaysFull) {
  // Where WAL was refused the connection switched to synchronous OFF, which
  // can damage the file on power loss.
  qor::testing::LogCapture log("tessiv_log");
  Sqlite3Database db(":memory:", false);
  EXPECT_TRUE(db.isConnected());
  // 2 is FULL: the in-memory database answers journal mode memory, and the connection keeps full
  // syncing.
  EXPECT_EQ(db.executeQuery({sql("PRAGMA synchronous")}).cells, std::vector<std::string>{"2"});
  EXPECT_NE(log.text().find("Sqlite3Database: on sqlite3_exec for \"PRAGMA journal_mode=WAL\": WAL "
                            "mode is not supported (returned value is memory. expected \"wal\")"),
            std::string::npos);
}

TEST_F(Sqlite3DatabaseTest, ConnectionsOpenedConcurrentlyEachSeeTheirOwnJournalMode) {
  // The journal-mode answer travelled through one process-wide callback, so
  // two connections opened at once could write into each other's locals.
  Sqlite3Database first(path, false);  // switches the file to WAL once
  std::atomic<int> inWal{0};
  std::vector<std::thread> threads;
  // 8 threads open 10 connections each, so all 80 must report WAL.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        Sqlite3Database db(path, false);
        if (db.isConnected() && db.executeQuery({sql("PRAGMA journal_mode")}).cells ==
                                    std::vector<std::string>{"wal"}) {
          ++inWal;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(inWal.load(), 80);

  int calls = 0;
  // _callbackFunctionExec forwards each row to the ExecRowHandler that its context points at and
  // returns the handler's answer.
  ExecRowHandler handler = [&calls](int, char**, char**) { return ++calls, 0; };
  char value[] = "v";
  char* values[] = {value};
  EXPECT_EQ(_callbackFunctionExec(&handler, 1, values, values), 0);
  // A null context returns 0 without calling anything, so calls stays 1.
  EXPECT_EQ(_callbackFunctionExec(nullptr, 1, values, values), 0);
  EXPECT_EQ(calls, 1);
  ExecRowHandler throwing = [](int, char**, char**) -> int { throw std::runtime_error("x"); };
  // The thrown exception is caught and 1 returned, a non-zero answer that makes sqlite3_exec stop.
  EXPECT_EQ(_callbackFunctionExec(&throwing, 1, values, values), 1);
}

TEST_F(Sqlite3DatabaseTest, ForeignKeysAreOffOnlyInsideTheTransactionThatAsks) {
  Sqlite3Database db(path, false);
  db.executeQuery({sql("CREATE TABLE parent (id INTEGER PRIMARY KEY)"),
                   sql("CREATE TABLE child (pid INTEGER REFERENCES parent(id) ON DELETE CASCADE)"),
                   sql("INSERT INTO parent VALUES (1)"), sql("INSERT INTO child VALUES (1)")});
  // Dropping parent with foreign keys on would cascade and delete the child row; the rebuild must
  // keep that row.
  TransactionQueries rebuild{sql("CREATE TABLE _parent_new (id INTEGER PRIMARY KEY)"),
                             sql("INSERT INTO _parent_new SELECT * FROM parent"),
                             sql("DROP TABLE parent"),
                             sql("ALTER TABLE _parent_new RENAME TO parent")};
  rebuild.setDisableForeignKeys(true);
  EXPECT_EQ(db.executeQuery(rebuild).errorDescription, "");
  EXPECT_EQ(db.executeQuery({sql("SELECT count(*) FROM child")}).cells,
            std::vector<std::string>{"1"});
  // The setting is back on once the transaction commits.
  EXPECT_EQ(db.executeQuery({sql("PRAGMA foreign_keys")}).cells, std::vector<std::string>{"1"});

  TransactionQueries failing{sql("INSERT INTO parent VALUES (2)"), sql("SELEC")};
  failing.setDisableForeignKeys(true);
  // A transaction that fails at its second subquery must still restore foreign keys after the
  // rollback.
  EXPECT_NE(db.executeQuery(failing).errorDescription, "");
  EXPECT_EQ(db.executeQuery({sql("PRAGMA foreign_keys")}).cells, std::vector<std::string>{"1"});
}

// An automatic index (SQLITE_WARNING_AUTOINDEX), SQLite's hint about a
// query plan, reached the log as an error line, twice for every keyword
// search with excluded keywords. A notice or warning, whatever its extended
// bits, is an information line; every other code stays an error line.
TEST(Sqlite3DatabaseLogTest, NoticesAndWarningsAreInformationAndErrorsStayErrors) {
  constexpr char const* kInfo = "[INFO]";
  constexpr char const* kError = "[ ### ERROR ### ]";
  struct Case {
    int code;
    char const* tag;
  };
  // clang-format off
  Case const cases[] = {
      {SQLITE_NOTICE,                   kInfo},
      {SQLITE_NOTICE_RECOVER_WAL,       kInfo},
      {SQLITE_NOTICE_RECOVER_ROLLBACK,  kInfo},
      {SQLITE_WARNING,                  kInfo},
      {SQLITE_WARNING_AUTOINDEX,        kInfo},
      {SQLITE_ERROR,                    kError},
      {SQLITE_BUSY,                     kError},
      {SQLITE_CORRUPT,                  kError},
      {SQLITE_NOTADB,                   kError},
      {SQLITE_IOERR_READ,               kError},
      {SQLITE_IOERR_SHORT_READ,         kError},
      {SQLITE_CONSTRAINT_UNIQUE,        kError},
  };
  // clang-format on
  for (Case const& c : cases) {
    SCOPED_TRACE(c.code);
    qor::testing::LogCapture log("tessiv_log");
    // Called as SQLite's log hook with a null context; the code alone picks the tag.
    callbackFunction(nullptr, c.code, "automatic index on t(x)");
    std::string const text = log.text();
    // The tag gives the line's level, and the body must be the text that errorLogLine builds.
    EXPECT_NE(text.find(" - " + std::string(c.tag) + " - "), std::string::npos) << text;
    EXPECT_NE(text.find(texts::errorLogLine(c.code, "automatic index on t(x)") + "\n"),
              std::string::npos)
        << text;
    // Exactly one line per message, whatever its level.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
}

TEST_F(Sqlite3DatabaseTest, DetailedLogCountsChangedRows) {
  qor::testing::LogCapture log("tessiv_log");
  Sqlite3Database db(path, true);
  db.executeQuery({sql("INSERT INTO t VALUES (1)"), sql("INSERT INTO t VALUES (2)")});
  // Leading whitespace and lowercase keywords must not stop the verb being recognised.
  db.executeQuery({sql("\n   UPDATE t SET x = 5 WHERE x = 1")});
  db.executeQuery({sql("update t SET x = 6")});
  db.executeQuery({sql("SELECT * FROM t")});
  std::string const text = log.text();
  EXPECT_NE(text.find("Transaction with 2 queries:"), std::string::npos);
  // Subqueries are numbered from 0 against the total, so the second of two shows as (1/2).
  EXPECT_NE(text.find("SUBQUERY (1/2): INSERT INTO t VALUES (2)"), std::string::npos);
  EXPECT_NE(text.find("Inserted 1 row\n"), std::string::npos);
  EXPECT_NE(text.find("Updated 1 row\n"), std::string::npos);
  // The UPDATE without WHERE changes both rows and gets the plural.
  EXPECT_NE(text.find("Updated 2 rows\n"), std::string::npos);
  // A lone statement is logged as QUERY, not as a transaction.
  EXPECT_NE(text.find("QUERY: SELECT * FROM t"), std::string::npos);
  EXPECT_NE(text.find("Commit done in "), std::string::npos);
}

}  // namespace
}  // namespace qor::tessiv::engine::database::sqlite

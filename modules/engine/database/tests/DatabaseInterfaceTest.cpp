#include "qor/tessiv/engine/database/sqlite/DatabaseInterface.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "TestDatabase.hpp"
#include "qor/tessiv/engine/database/utility/make_static.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine::database::sqlite {
namespace {

using error_handling::StatusCodes;
using error_handling::TessivException;
using qor::tessiv::testing::RawDb;
using qor::tessiv::testing::thrown;

TransactionQueries query(std::string text) { return {SubQuery{std::move(text), {}}}; }

class DatabaseInterfaceTest : public qor::tessiv::testing::ScriptedFileTest {
 protected:
  DatabaseInterfaceTest() : ScriptedFileTest("CREATE TABLE t (x INTEGER)") {}
};

TEST_F(DatabaseInterfaceTest, ConnectionsOpenOnDemandAndTheNewestFreeOneIsReused) {
  DatabaseInterface pool(path);
  EXPECT_EQ(pool.connectionCount(), 0u);
  pool.executeQuery(query("INSERT INTO t VALUES (1)"));
  EXPECT_EQ(pool.connectionCount(), 1u);

  // A long query holds the first connection while a second query runs.
  std::atomic<bool> slowDone{false};
  std::thread slow([&] {
    pool.executeQuery(
        query("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 3000000) "
              "SELECT count(*) FROM c"));
    slowDone = true;
  });
  while (pool.connectionsInUse() == 0 && !slowDone) std::this_thread::yield();
  bool const overlapped = !slowDone;
  pool.executeQuery(query("SELECT 1"));
  slow.join();
  ASSERT_TRUE(overlapped) << "the long query ended before the second one started";
  EXPECT_EQ(pool.connectionCount(), 2u);
  EXPECT_EQ(pool.connectionsInUse(), 0u);

  for (int i = 0; i < 5; ++i) pool.executeQuery(query("SELECT 1"));
  EXPECT_EQ(pool.connectionCount(), 2u);
}

TEST_F(DatabaseInterfaceTest, ResetAndReinitializeRefuseTheWrongOrder) {
  DatabaseInterface pool(path);
  pool.executeQuery(query("SELECT 1"));

  TessivException const again = thrown([&] { pool.reinitialize(path); });
  EXPECT_EQ(again.statusCode(), StatusCodes::DATABASE_INTERFACE_ALREADY_REINITIALIZED);
  EXPECT_EQ(again.description(),
            "DatabaseInterface already reinitialized. Call reset function first.");

  pool.reset();
  EXPECT_EQ(pool.connectionCount(), 0u);
  TessivException const whileReset = thrown([&] { pool.executeQuery(query("SELECT 1")); });
  EXPECT_EQ(whileReset.statusCode(), StatusCodes::DATABASE_INTERFACE_RESET);
  EXPECT_EQ(whileReset.description(), "DatabaseInterface reset. Call reinitialize function first.");
  EXPECT_EQ(thrown([&] { pool.reset(); }).statusCode(), StatusCodes::DATABASE_INTERFACE_RESET);

  // A new name takes effect with the next query.
  std::string const other = folder.file("other.db");
  RawDb(other).exec("CREATE TABLE marker (x); INSERT INTO marker VALUES ('other')");
  pool.reinitialize(other);
  EXPECT_EQ(pool.executeQuery(query("SELECT x FROM marker")).cells,
            std::vector<std::string>{"other"});
}

TEST_F(DatabaseInterfaceTest, MissingFileFailsWith208UntilItExists) {
  std::string const later = folder.file("later.db");
  DatabaseInterface pool(later);
  for (int i = 0; i < 2; ++i) {
    TessivException const e = thrown([&] { pool.executeQuery(query("SELECT 1")); });
    EXPECT_EQ(e.statusCode(), StatusCodes::DATABASE_FILE_MISSING);
    EXPECT_EQ(pool.connectionCount(), 0u);
    EXPECT_EQ(pool.connectionsInUse(), 0u);
  }
  EXPECT_FALSE(std::filesystem::exists(later));
  RawDb(later).exec("CREATE TABLE t (x)");
  EXPECT_EQ(pool.executeQuery(query("SELECT count(*) FROM t")).cells,
            std::vector<std::string>{"0"});

  DatabaseInterface unnamed{std::string()};
  EXPECT_EQ(thrown([&] { unnamed.executeQuery(query("SELECT 1")); }).statusCode(),
            StatusCodes::DATABASE_FILE_MISSING);
}

TEST_F(DatabaseInterfaceTest, BusyQueryReturnsItsConnection) {
  DatabaseInterface pool(path, BusyLimits{std::chrono::milliseconds(60)});
  pool.executeQuery(query("SELECT 1"));  // the file is in WAL from here on
  RawDb other(path);
  other.exec("BEGIN IMMEDIATE; INSERT INTO t VALUES (1);");
  EXPECT_EQ(thrown([&] { pool.executeQuery(query("INSERT INTO t VALUES (2)")); }).statusCode(),
            StatusCodes::DATABASE_BUSY);
  EXPECT_EQ(pool.connectionsInUse(), 0u);
  EXPECT_EQ(pool.connectionCount(), 1u);
  other.exec("COMMIT");
  pool.executeQuery(query("INSERT INTO t VALUES (2)"));
  EXPECT_EQ(pool.connectionCount(), 1u);
}

TEST_F(DatabaseInterfaceTest, BusyFileAnswers204WithinSecondsAndResetWaitsNoLonger) {
  // SQLite's 50-second busy timeout ran inside the first BEGIN IMMEDIATE
  // before the few seconds of retries began, all under the pool's shared
  // lock, so a writer holding the file kept a query, reset and terminate
  // waiting for close to a minute. The pool here has a budget of half a
  // second, a tenth of the default, which its connections must keep to: the
  // bound is generous (only the order of magnitude is tested) but below the
  // default budget, and the default stays a few seconds.
  constexpr auto kBudget = std::chrono::milliseconds(500);
  constexpr auto kBound = std::chrono::seconds(4);
  static_assert(BusyLimits{}.wait <= std::chrono::seconds(20), "a few seconds by default");
  DatabaseInterface pool(path, BusyLimits{kBudget});
  pool.executeQuery(query("SELECT 1"));  // the file is in WAL from here on
  RawDb other(path);
  other.exec("BEGIN IMMEDIATE; INSERT INTO t VALUES (1);");

  auto const start = std::chrono::steady_clock::now();
  std::atomic<int> status{-1};
  std::thread writer([&] {
    try {
      pool.executeQuery(
          {SubQuery{"INSERT INTO t VALUES (2)", {}}, SubQuery{"INSERT INTO t VALUES (3)", {}}});
      status = 0;
    } catch (TessivException const& e) {
      status = static_cast<int>(e.statusCode());
    }
  });
  while (pool.connectionsInUse() == 0 && status == -1) std::this_thread::yield();
  pool.reset();  // waits for the writer
  auto const resetAfter = std::chrono::steady_clock::now() - start;
  writer.join();
  EXPECT_EQ(status, static_cast<int>(StatusCodes::DATABASE_BUSY));
  EXPECT_LT(resetAfter, kBound);

  // A single statement runs without BEGIN, on SQLite's busy wait alone.
  pool.reinitialize(path);
  auto const singleStart = std::chrono::steady_clock::now();
  EXPECT_EQ(thrown([&] { pool.executeQuery(query("INSERT INTO t VALUES (4)")); }).statusCode(),
            StatusCodes::DATABASE_BUSY);
  EXPECT_LT(std::chrono::steady_clock::now() - singleStart, kBound);
  other.exec("ROLLBACK");
}

TEST_F(DatabaseInterfaceTest, QueriesArrivingWhileResetWaitsWaitForIt) {
  // The reader-writer lock let new queries in while reset() waited for the
  // running ones, so a steady stream of queries could keep reset() out for ever.
  DatabaseInterface pool(path);
  pool.executeQuery(query("SELECT 1"));  // the file is in WAL from here on
  RawDb other(path);
  other.exec("BEGIN IMMEDIATE; INSERT INTO t VALUES (1);");

  std::thread running([&] { pool.executeQuery(query("INSERT INTO t VALUES (2)")); });
  while (pool.connectionsInUse() == 0) std::this_thread::yield();
  std::thread resetting([&] { pool.reset(); });
  while (!pool.resetPending()) std::this_thread::yield();  // reset() is waiting now

  std::atomic<int> lateStatus{-1};
  std::thread late([&] {
    try {
      pool.executeQuery(query("SELECT 1"));
      lateStatus = 0;
    } catch (TessivException const& e) {
      lateStatus = static_cast<int>(e.statusCode());
    }
  });
  // Whether the late query reaches the gate before or after the reset is
  // done, it must not run: it either waits behind reset() or finds it reset.
  // The pause only gives it time to arrive while reset() still waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  other.exec("COMMIT");
  running.join();
  resetting.join();
  late.join();
  EXPECT_EQ(lateStatus.load(), static_cast<int>(StatusCodes::DATABASE_INTERFACE_RESET));
}

TEST_F(DatabaseInterfaceTest, ConcurrentQueriesEachGetTheirOwnConnection) {
  DatabaseInterface pool(path);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        TransactionQueries const q{
            SubQuery{"INSERT INTO t VALUES (" + std::to_string(t * 100 + i) + ")", {}},
            SubQuery{"SELECT count(*) FROM t", {}}};
        if (!pool.executeQuery(q).errorDescription.empty()) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(pool.executeQuery(query("SELECT count(*) FROM t")).cells,
            std::vector<std::string>{"200"});
  EXPECT_LE(pool.connectionCount(), 8u);
  EXPECT_EQ(pool.connectionsInUse(), 0u);
}

TEST(MakeStaticTest, EveryCallerSharesOneInstanceBuiltOnce) {
  struct Counted {
    Counted() { ++built(); }
    static int& built() {
      static int count = 0;
      return count;
    }
  };
  std::vector<std::thread> threads;
  std::vector<Counted*> seen(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] { seen[t] = &qor::tessiv::utility::make_static<Counted>(); });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(Counted::built(), 1);
  for (auto* instance : seen) EXPECT_EQ(instance, seen.front());
}

}  // namespace
}  // namespace qor::tessiv::engine::database::sqlite

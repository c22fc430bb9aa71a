// The retrieval-session manager as far as the request handler drives it:
// numbering, the collector, stopping and restarting, and the memory of
// ranked descriptors that goes with the last session.

#include "qor/tessiv/engine/core/RetrievalSessionManager.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "EngineFixture.hpp"
#include "TestDatabase.hpp"
#include "qor/tessiv/engine/core/RetrievalSession.hpp"
#include "qor/tessiv/engine/database/sqlite/DescriptorRanking.hpp"
#include "qor/tessiv/testing/MinimalConfiguration.hpp"
#include "qor/testing/Eventually.hpp"
#include "qor/testing/RawDb.hpp"

namespace qor::tessiv::engine {
namespace {

using namespace std::chrono_literals;
using qor::tessiv::testing::LogCapture;
using qor::tessiv::testing::thrown;
using Manager = RetrievalSessionManager<EngineTransaction>;

class RetrievalSessionManagerTest : public ::testing::Test {
 protected:
  // Waits (at most five seconds) until the manager holds `count` sessions.
  bool reaches(Manager& manager, std::size_t count) {
    return qor::testing::eventually([&] { return manager.sessionCount() == count; }, 5s);
  }

  qor::tessiv::testing::TempFolder folder;
  bool configured = (qor::tessiv::testing::installConfiguration(folder.file("backend.db")), true);
  EngineTransaction transaction;
};

TEST_F(RetrievalSessionManagerTest, SessionsAreNumberedFromZeroAcrossARestart) {
  Manager manager(180s, transaction);
  EXPECT_EQ(manager.newSession()->id(), 0u);
  EXPECT_EQ(manager.newSession()->id(), 1u);
  manager.stopDeadSessionCollector();
  auto const stopped = thrown([&] { manager.newSession(); });
  EXPECT_EQ(stopped.statusCode(), error_handling::SESSION_MANAGER_RESET);
  EXPECT_EQ(stopped.description(), "Calling newSession() on reset RetrievalSessionManager.");
  manager.restartDeadSessionCollector(180s);
  EXPECT_EQ(manager.newSession()->id(), 2u);
}

TEST_F(RetrievalSessionManagerTest, OnlySessionsWhoseSearchRanLongEnoughAgoExpire) {
  LogCapture log;
  Manager manager(1s, transaction, 5ms);
  auto const unfinished = manager.newSession();
  auto const old = manager.newSession();
  old->setTimestamp(RetrievalSession::Clock::now() - 2s);
  EXPECT_TRUE(reaches(manager, 1));
  std::this_thread::sleep_for(50ms);  // ten more rounds of the collector, which must spare it
  EXPECT_EQ(manager.sessionCount(), 1u) << "a session without a finished search expired";
  EXPECT_NE(log.text().find("Cleanup session with id: 1\n"), std::string::npos);
  EXPECT_EQ(log.text().find("Cleanup session with id: 0"), std::string::npos);
}

TEST_F(RetrievalSessionManagerTest, DescriptorsHeldForRankingGoWithTheLastSession) {
  namespace sqlite = database::sqlite;
  qor::testing::RawDb db(folder.file("ranked.db"));
  db.exec(
      "PRAGMA journal_mode=WAL; CREATE TABLE d(image_id, region_id, feature_data);"
      "INSERT INTO d VALUES (1, 1, X'0000803F');");
  ASSERT_EQ(sqlite::registerDescriptorRanking(db.handle()), SQLITE_OK);
  Manager manager(1s, transaction, 5ms);
  auto const first = manager.newSession();
  auto const second = manager.newSession();
  EXPECT_EQ(db.value("SELECT image_id FROM rankedDescriptors(X'0000803F', 'd', 1, "
                     "'cosineDistance', 5, -1)"),
            "1");
  ASSERT_GT(sqlite::heldDescriptorMatrixBytes(), 0u);
  first->setTimestamp(RetrievalSession::Clock::now() - 2s);
  ASSERT_TRUE(reaches(manager, 1));
  std::this_thread::sleep_for(50ms);  // rounds of the collector while a session is left
  EXPECT_GT(sqlite::heldDescriptorMatrixBytes(), 0u);
  second->setTimestamp(RetrievalSession::Clock::now() - 2s);
  ASSERT_TRUE(reaches(manager, 0));
  EXPECT_EQ(sqlite::heldDescriptorMatrixBytes(), 0u);
}

TEST_F(RetrievalSessionManagerTest, StoppingRemovesEverySessionOfAWaitingCollector) {
  LogCapture log;
  {
    Manager manager(180s, transaction);
    manager.stopDeadSessionCollector();
  }
  EXPECT_EQ(log.text(), "");
  Manager manager(180s, transaction);
  manager.newSession();
  manager.newSession();
  // Let the collector reach its minute-long wait (nothing shows it; a pause
  // gives it the time); the stop wakes it at once.
  std::this_thread::sleep_for(200ms);
  auto const before = std::chrono::steady_clock::now();
  manager.stopDeadSessionCollector();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
  EXPECT_EQ(manager.sessionCount(), 0u);
  EXPECT_NE(log.text().find("Cleanup session with id: 0\n"), std::string::npos);
  EXPECT_NE(log.text().find("Cleanup session with id: 1\n"), std::string::npos);
}

}  // namespace
}  // namespace qor::tessiv::engine

// A migration killed at any moment: the database path must then hold the old
// file with every row or the complete new one, never nothing and never half a
// file, and the next run must finish and clear what the killed one left.
// The old frame renamed the database away before copying the new file in, so
// a kill between left no database (the next start made an empty one) and a
// kill during the copy half a file.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "MigrationFrame.hpp"
#include "UpdaterTestSupport.hpp"

namespace qor::tessiv::testing {
namespace {

namespace fs = std::filesystem;
using tools::detail::migrateToRegions;
using tools::detail::MigrationOptions;
using tools::detail::MigrationPhase;
using Rows = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

class InterruptedMigrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    makeDatabase(original, kPreRegions);
    oldContents = fileContents(original);
    fs::copy_file(original, path);
    migrateToRegions(path, backup, {});
    newContents = fileContents(path);
  }

  // The old file alone in the folder again.
  void reset() {
    for (auto const& name : filesIn(folder.path())) fs::remove(folder.path() / name);
    fs::copy_file(original, path);
  }

  // Runs the migration in a child process that kills itself when it reaches
  // `stopAt` (never when empty). Returns the child's id.
  pid_t start(std::optional<MigrationPhase> stopAt) {
    pid_t const child = ::fork();
    if (child != 0) return child;
    int code = 0;
    try {
      MigrationOptions options;
      options.phaseHook = [stopAt](MigrationPhase phase) {
        if (stopAt == phase) ::raise(SIGKILL);
      };
      migrateToRegions(path, backup, options);
    } catch (...) {
      code = 1;
    }
    ::_exit(code);
  }

  // Waits for the child; true when SIGKILL ended it.
  static bool killed(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's migration failed";
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  // What a killed run left: the old or the new file at the path; then a
  // rerun that finishes with the backup and nothing else beside it.
  void expectRecoverable(bool oldExpected, bool newExpected) {
    ASSERT_TRUE(fs::is_regular_file(path)) << "no database";
    auto const contents = fileContents(path);
    bool const isOld = contents == oldContents;
    bool const isNew = contents == newContents;
    EXPECT_TRUE((isOld && oldExpected) || (isNew && newExpected))
        << (isOld   ? "old file"
            : isNew ? "new file"
                    : "neither old nor new file");

    migrateToRegions(path, backup, {});
    EXPECT_EQ(fileContents(path), newContents);
    EXPECT_EQ(fileContents(backup), oldContents);
    EXPECT_EQ(filesIn(folder.path()), (Rows{"backend.db", "backend.db.old"}));
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "tmp_tessiv_db_migration"));
  }

  TempFolder folder;
  TempFolder elsewhere;
  std::string const path = folder.file("backend.db");
  std::string const backup = path + ".old";
  std::string const original = elsewhere.file("original.db");
  Rows oldContents;
  Rows newContents;
};

TEST_F(InterruptedMigrationTest, KilledAtEachPhase) {
  struct Stop {
    MigrationPhase phase;
    char const* name;
    bool swapped;
  };
  Stop const stops[] = {
      {MigrationPhase::created, "created", false},
      {MigrationPhase::attached, "attached", false},
      {MigrationPhase::copied, "copied", false},
      {MigrationPhase::newFileClosed, "newFileClosed", false},
      {MigrationPhase::backupStaged, "backupStaged", false},
      {MigrationPhase::backedUp, "backedUp", false},
      {MigrationPhase::swapped, "swapped", true},
  };
  for (auto const& stop : stops) {
    SCOPED_TRACE(stop.name);
    reset();
    EXPECT_TRUE(killed(start(stop.phase)));
    expectRecoverable(!stop.swapped, stop.swapped);
  }
}

TEST_F(InterruptedMigrationTest, KilledAtRandomMoments) {
  // The moments are drawn from the shortest of three whole runs: a slow
  // calibration run on a busy machine would otherwise put most kills after
  // the end and leave the test meaning nothing.
  auto full = std::chrono::microseconds::max();
  for (int calibration = 0; calibration < 3; ++calibration) {
    reset();
    auto const begin = Clock::now();
    EXPECT_FALSE(killed(start(std::nullopt)));
    full =
        std::min(full, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begin));
  }

  unsigned const seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(0, full.count());
  // Runs go on until 20 of them were really cut short (a run the kill missed
  // still has to leave a recoverable file), within a generous bound.
  int interrupted = 0;
  for (int run = 0; run < 200 && interrupted < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    reset();
    pid_t const child = start(std::nullopt);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(child, SIGKILL);
    interrupted += killed(child) ? 1 : 0;
    expectRecoverable(true, true);
  }
  EXPECT_EQ(interrupted, 20);
}

}  // namespace
}  // namespace qor::tessiv::testing

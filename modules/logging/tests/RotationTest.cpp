#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "LoggingTestSupport.hpp"

namespace qor::logging::testing {
namespace {

void expectSingleLine(const fs::path& file, std::string_view text) {
  const auto lines = splitLines(readFile(file));
  ASSERT_EQ(lines.size(), 1u) << file;
  EXPECT_TRUE(isLogLine(lines[0], "[INFO]", 0, text)) << file << ": " << lines[0];
}

// Size limit 0 rotates before every line: the line after registration goes to
// file 1, and the set is reused in the cycle 0, 1, 2.
TEST_F(LoggingTest, SizeLimitZeroWithThreeFilesLeavesOneLinePerFile) {
  ASSERT_TRUE(registerOfstream("key", base(), false, 0, 3, 15));
  for (const char* text : {"one", "two", "three"}) {
    ASSERT_TRUE(log(text, "key", 0, LogMsgType::Info));
  }
  expectSingleLine(logFile(1), "one");
  expectSingleLine(logFile(2), "two");
  expectSingleLine(logFile(0), "three");
  EXPECT_FALSE(fs::exists(logFile(3)));
}

// Log lines name the user's photos and what was found in them; the files were
// made readable by every local user. One that exists keeps its mode.
TEST_F(LoggingTest, NewLogFilesAreTheirUsersAlone) {
  writeFile(logFile(1), "left over from an earlier run\n");
  fs::perms const kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(logFile(1), kept);
  mode_t const umask = ::umask(022);
  // Made at registration, then two rotations: to the old file and a new one.
  bool const registered = registerOfstream("key", base(), false, 0, 3, 15);
  bool const logged =
      log("one", "key", 0, LogMsgType::Info) && log("two", "key", 0, LogMsgType::Info);
  ::umask(umask);
  ASSERT_TRUE(registered && logged);
  fs::perms const own = fs::perms::owner_read | fs::perms::owner_write;
  EXPECT_EQ(fs::status(logFile(0)).permissions(), own);
  EXPECT_EQ(fs::status(logFile(1)).permissions(), kept);
  EXPECT_EQ(fs::status(logFile(2)).permissions(), own);
}

TEST_F(LoggingTest, FileCountOneTruncatesTheSingleFileWhenFull) {
  writeFile(logFile(0), "left over from an earlier run\n");
  // Append false truncates file 0 at registration even when it holds data.
  ASSERT_TRUE(registerOfstream("key", base(), false, 1, 1, 15));
  EXPECT_EQ(readFile(logFile(0)), "");

  ASSERT_TRUE(log("first", "key", 0, LogMsgType::Info));
  expectSingleLine(logFile(0), "first");
  ASSERT_TRUE(log("second", "key", 0, LogMsgType::Info));
  ASSERT_TRUE(log("third", "key", 0, LogMsgType::Info));
  expectSingleLine(logFile(0), "third");
  EXPECT_FALSE(fs::exists(logFile(1)));
}

TEST_F(LoggingTest, FileCountZeroKeepsOpeningNewFiles) {
  ASSERT_TRUE(registerOfstream("key", base(), false, 0, 0, 15));
  for (const char* text : {"a", "b", "c", "d"}) {
    ASSERT_TRUE(log(text, "key", 0, LogMsgType::Info));
  }
  EXPECT_EQ(readFile(logFile(0)), "");
  expectSingleLine(logFile(1), "a");
  expectSingleLine(logFile(2), "b");
  expectSingleLine(logFile(3), "c");
  expectSingleLine(logFile(4), "d");
}

// The size check comes before writing, so a file holds every line that
// started below the limit and grows past it by less than one line.
TEST_F(LoggingTest, FileRotatesOnceItReachesTheLimit) {
  ASSERT_TRUE(registerOfstream("key", base(), false, 100, 2, 15));
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(log("0123456789012345678901234567890123456789", "key", 0, LogMsgType::Info));
  }
  // Each line is 23 + 12 + 40 + 1 = 76 bytes: two lines reach the limit.
  EXPECT_EQ(splitLines(readFile(logFile(0))).size(), 1u);  // fifth line, after the cycle
  EXPECT_EQ(splitLines(readFile(logFile(1))).size(), 2u);
  EXPECT_EQ(fs::file_size(logFile(1)), 152u);
}

// A rotation that cannot open its next file loses that line without error;
// afterwards the entry reports its closed file, and outputs registered after
// it under the same key receive nothing from such a call.
TEST_F(LoggingTest, FailedRotationLosesLineThenReportsClosedFile) {
  const fs::path sub = folder_ / "sub";
  fs::create_directories(sub);
  ASSERT_TRUE(registerOfstream("key", (sub / "x").string(), false, 0, 3, 15));
  std::ostringstream later;
  registerOstream("key", later, 15);
  fs::remove_all(sub);

  EXPECT_TRUE(log("lost", "key", 0, LogMsgType::Info));
  EXPECT_EQ(splitLines(later.str()).size(), 1u);

  EXPECT_FALSE(log("refused", "key", 0, LogMsgType::Info));
  EXPECT_EQ(splitLines(later.str()).size(), 1u);

  // Recreating the folder does not bring the entry back.
  fs::create_directories(sub);
  EXPECT_FALSE(log("still refused", "key", 0, LogMsgType::Info));
  EXPECT_TRUE(unregisterStreams("key"));
}

}  // namespace
}  // namespace qor::logging::testing

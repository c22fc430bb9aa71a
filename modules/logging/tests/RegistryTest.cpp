/*
 * Exercises the registry that maps a case-sensitive key to a list of output entries: borrowed
 * streams, owned rotating files, unregistering one key or all of them, and what log returns. log
 * gives false for an unknown key and for a write that throws, and true otherwise, even when no
 * entry writes anything. Each entry filters by its own mask, so entries under one key, even the
 * same stream twice, receive a line independently.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>

#include "LoggingTestSupport.hpp"

namespace qor::logging::testing {
namespace {

TEST_F(LoggingTest, UnregisteredKeyReturnsFalseAndWritesNothing) {
  std::ostringstream out;
  registerOstream("Key", out, 15);
  EXPECT_FALSE(log("text", "never", 0, LogMsgType::Error));
  EXPECT_FALSE(log("text", "key", 0, LogMsgType::Error));  // keys are case-sensitive
  EXPECT_EQ(out.str(), "");
  // Unregistering a key that was never registered reports false.
  EXPECT_FALSE(unregisterStreams("never"));
}

TEST_F(LoggingTest, UnregisteredKeysStopReceiving) {
  std::ostringstream one;
  std::ostringstream two;
  registerOstream("one", one, 15);
  registerOstream("two", two, 15);
  EXPECT_TRUE(unregisterStreams("one"));
  // A second unregister of the same key finds nothing and returns false.
  EXPECT_FALSE(unregisterStreams("one"));
  EXPECT_FALSE(log("text", "one", 0, LogMsgType::Info));
  EXPECT_TRUE(log("text", "two", 0, LogMsgType::Info));
  unregisterAllStreams();
  EXPECT_FALSE(log("text", "two", 0, LogMsgType::Info));
  EXPECT_EQ(one.str(), "");
  EXPECT_EQ(splitLines(two.str()).size(), 1u);
}

TEST_F(LoggingTest, EmptyBaseNameRegistersNothing) {
  // After the base name come append, the size limit in bytes, the file count and the mask; an
  // empty base name makes no entry and no key.
  EXPECT_FALSE(registerOfstream("key", "", true, 100, 2, 15));
  EXPECT_FALSE(log("text", "key", 0, LogMsgType::Info));
  EXPECT_FALSE(unregisterStreams("key"));
}

// The key survives a registration whose file cannot be opened: logging to it
// succeeds and writes nothing, and it can be unregistered.
TEST_F(LoggingTest, FailedOpenAtRegistrationKeepsTheKey) {
  const std::string unreachable = (folder_ / "missing-folder" / "x").string();
  EXPECT_FALSE(registerOfstream("key", unreachable, false, 100, 2, 15));
  EXPECT_FALSE(registerOfstream("key", unreachable, true, 100, 2, 15));
  EXPECT_TRUE(log("text", "key", 0, LogMsgType::Info));
  // The missing folder is not created to make the open succeed.
  EXPECT_FALSE(fs::exists(folder_ / "missing-folder"));
  EXPECT_TRUE(unregisterStreams("key"));
  EXPECT_FALSE(log("text", "key", 0, LogMsgType::Info));
}

TEST_F(LoggingTest, FailedOpenLeavesEarlierEntriesOfTheKey) {
  std::ostringstream out;
  registerOstream("key", out, 15);
  EXPECT_FALSE(
      registerOfstream("key", (folder_ / "missing-folder" / "x").string(), false, 100, 2, 15));
  EXPECT_TRUE(log("text", "key", 0, LogMsgType::Info));
  EXPECT_EQ(splitLines(out.str()).size(), 1u);
}

TEST_F(LoggingTest, TwoEntriesUnderOneKeyBothReceiveAcceptedLines) {
  // Mask 1 lets only Error lines into the file logFile(0); the stream registered below takes all
  // four types.
  ASSERT_TRUE(registerOfstream("key", base(), false, 1 << 20, 2, 1));
  std::ostringstream out;
  registerOstream("key", out, 15);

  ASSERT_TRUE(log("failure", "key", 0, LogMsgType::Error));
  ASSERT_TRUE(log("progress", "key", 0, LogMsgType::Info));

  const auto fileLines = splitLines(readFile(logFile(0)));
  ASSERT_EQ(fileLines.size(), 1u);
  EXPECT_TRUE(isLogLine(fileLines[0], kErrorTag, 0, "failure")) << fileLines[0];
  const auto streamLines = splitLines(out.str());
  ASSERT_EQ(streamLines.size(), 2u);
  EXPECT_TRUE(isLogLine(streamLines[0], kErrorTag, 0, "failure"));
  EXPECT_TRUE(isLogLine(streamLines[1], "[INFO]", 0, "progress"));
}

TEST_F(LoggingTest, OneStreamUnderTwoEntriesGetsTheLineTwice) {
  std::ostringstream out;
  registerOstream("key", out, 15);
  // Info (4) passes both masks and is written twice, while Error (1) passes only mask 15, which
  // gives three lines in all.
  registerOstream("key", out, 4);
  ASSERT_TRUE(log("twice", "key", 0, LogMsgType::Info));
  ASSERT_TRUE(log("once", "key", 0, LogMsgType::Error));
  const auto lines = splitLines(out.str());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(isLogLine(lines[0], "[INFO]", 0, "twice"));
  EXPECT_TRUE(isLogLine(lines[1], "[INFO]", 0, "twice"));
  EXPECT_TRUE(isLogLine(lines[2], kErrorTag, 0, "once"));
}

// A caller's stream stays the caller's: unregistering neither closes nor
// deletes it, also when it is a file stream, and a borrowed file stream is
// never rotated away from the caller's file.
TEST_F(LoggingTest, BorrowedStreamsSurviveUnregistering) {
  std::ostringstream text;
  std::ofstream file(folder_ / "caller.log");
  registerOstream("key", text, 15);
  registerOstream("key", file, 15);
  registerOstream("console", std::cout, 15);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(log("borrowed", "key", 0, LogMsgType::Info));
  }
  EXPECT_TRUE(unregisterStreams("key"));
  EXPECT_TRUE(unregisterStreams("console"));

  text << "after\n";
  file << "after\n";
  file.flush();
  std::cout.flush();
  EXPECT_TRUE(std::cout.good());
  EXPECT_TRUE(file.is_open());
  // Three logged lines plus the caller's own "after" line, written once the key is gone.
  EXPECT_EQ(splitLines(text.str()).size(), 4u);
  const auto fileLines = splitLines(readFile(folder_ / "caller.log"));
  ASSERT_EQ(fileLines.size(), 4u);
  EXPECT_EQ(fileLines[3], "after");
  // No rotation file named from an empty base appears in the working folder.
  EXPECT_FALSE(fs::exists(fs::path("_0.log")));
}

TEST_F(LoggingTest, FailedBorrowedStreamSwallowsTheLine) {
  std::ostringstream broken;
  // With badbit set, no insertion into this stream produces output.
  broken.setstate(std::ios::badbit);
  std::ostringstream healthy;
  registerOstream("key", broken, 15);
  registerOstream("key", healthy, 15);
  // The failing stream does not stop the call: log still returns true and the entry after it gets
  // the line.
  EXPECT_TRUE(log("text", "key", 0, LogMsgType::Info));
  EXPECT_EQ(broken.str(), "");
  EXPECT_EQ(splitLines(healthy.str()).size(), 1u);
}

// A buffer whose single-character and bulk write paths both throw, so any insertion ends in the
// throw.
struct ThrowingBuffer : std::streambuf {
  int_type overflow(int_type) override { throw std::runtime_error("device gone"); }
  std::streamsize xsputn(const char*, std::streamsize) override {
    throw std::runtime_error("device gone");
  }
};

// A write that throws makes the call return false at once and leaves the
// entry usable (its mutex released): the next call does the same, not hang.
TEST_F(LoggingTest, ThrowingStreamMakesLogReturnFalse) {
  ThrowingBuffer buffer;
  std::ostream throwing(&buffer);
  // With badbit in the exception mask, the ostream rethrows the buffer's exception rather than
  // only setting badbit, so the exception reaches log.
  throwing.exceptions(std::ios::badbit);
  std::ostringstream after;
  registerOstream("key", throwing, 15);
  registerOstream("key", after, 15);
  EXPECT_FALSE(log("text", "key", 0, LogMsgType::Info));
  // Clears the badbit left by the first throw, so the second call writes to the buffer again.
  throwing.clear();
  EXPECT_FALSE(log("text", "key", 0, LogMsgType::Info));
  // The entry registered after the throwing one never receives a line, because the call stops at
  // the throw.
  EXPECT_EQ(after.str(), "");
}

}  // namespace
}  // namespace qor::logging::testing

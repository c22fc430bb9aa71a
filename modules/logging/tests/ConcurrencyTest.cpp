#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include "LoggingTestSupport.hpp"

namespace qor::logging::testing {
namespace {

constexpr int kThreads = 8;
constexpr int kLinesPerThread = 1500;

// Lines of one thread, padded to varying lengths so that rotation falls at
// different places in different lines.
std::string lineText(int thread, int line) {
  return "thread " + std::to_string(thread) + " line " + std::to_string(line) + " " +
         std::string(static_cast<std::size_t>(line % 37), '.');
}

// Several threads write to one rotating entry: every line arrives whole,
// exactly once, and each thread's lines stay in order across the files.
TEST_F(LoggingTest, ConcurrentWritersOnOneEntryNeverInterleave) {
  ASSERT_TRUE(registerOfstream("key", base(), false, 4096, 0, 15));

  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t, &failures] {
      for (int line = 0; line < kLinesPerThread; ++line) {
        if (!log(lineText(t, line), "key", 1, LogMsgType::Debug)) {
          ++failures;
        }
      }
    });
  }
  for (auto& writer : writers) {
    writer.join();
  }
  EXPECT_EQ(failures.load(), 0);
  ASSERT_TRUE(unregisterStreams("key"));

  std::map<int, int> nextLineOf;
  int total = 0;
  for (std::uint32_t index = 0; fs::exists(logFile(index)); ++index) {
    const std::string content = readFile(logFile(index));
    ASSERT_TRUE(content.empty() || content.back() == '\n') << "file " << index;
    for (const std::string& line : splitLines(content)) {
      const std::optional<std::string> text = logLineText(line, "[DEBUG]", 1);
      ASSERT_TRUE(text) << "file " << index << ": " << line;
      int thread = -1;
      int number = -1;
      ASSERT_EQ(std::sscanf(text->c_str(), "thread %d line %d", &thread, &number), 2) << line;
      ASSERT_EQ(*text, lineText(thread, number)) << "file " << index;
      EXPECT_EQ(number, nextLineOf[thread]) << "thread " << thread << " out of order";
      nextLineOf[thread] = number + 1;
      ++total;
    }
  }
  EXPECT_EQ(total, kThreads * kLinesPerThread);
}

// Registration and unregistration of other keys while lines are written
// neither lose nor break the lines of a key that stays registered.
TEST_F(LoggingTest, RegistryChangesDoNotDisturbRunningWriters) {
  std::ostringstream out;
  registerOstream("steady", out, 15);
  std::atomic<bool> done{false};
  std::thread churn([this, &done] {
    int round = 0;
    while (!done.load()) {
      const std::string key = "churn" + std::to_string(round % 3);
      registerOfstream(key, base("churn"), false, 256, 2, 15);
      log("churn line", key, 0, LogMsgType::Info);
      unregisterStreams(key);
      ++round;
    }
  });
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&failures] {
      for (int line = 0; line < 500; ++line) {
        if (!log("steady line", "steady", 0, LogMsgType::Info)) {
          ++failures;
        }
      }
    });
  }
  for (auto& writer : writers) {
    writer.join();
  }
  done = true;
  churn.join();
  unregisterAllStreams();

  const auto lines = splitLines(out.str());
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(lines.size(), 4u * 500u);
  for (const auto& line : lines) {
    ASSERT_TRUE(isLogLine(line, "[INFO]", 0, "steady line")) << line;
  }
}

}  // namespace
}  // namespace qor::logging::testing

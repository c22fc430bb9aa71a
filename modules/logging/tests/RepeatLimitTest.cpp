// The limit on lines of one kind: how many get through per window, what the
// held-back count says, and the lines written keeping their text.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LoggingTestSupport.hpp"
#include "qor/logging/RepeatLimit.hpp"

namespace qor::logging::testing {
namespace {

using namespace std::chrono_literals;
using Clock = RepeatLimit::Clock;

TEST(RepeatLimit, AdmitsAFewPerWindowAndCountsTheRest) {
  struct Step {
    Clock::duration at;  // after the first line
    bool admitted;
    std::uint64_t heldBack;
  };
  // Three lines per second.
  std::vector<Step> const steps = {
      {0ms, true, 0},    {1ms, true, 0},    {2ms, true, 0},
      {3ms, false, 0},   {500ms, false, 0}, {999ms, false, 0},
      {1000ms, true, 3},  // a new window: the first line says how many were held
      {1001ms, true, 0}, {1002ms, true, 0}, {1003ms, false, 0},
      {5000ms, true, 1},  // however long the pause, the count is kept
  };
  RepeatLimit limit(3, 1s);
  Clock::time_point const start = Clock::now();
  for (Step const& step : steps) {
    SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(step.at).count());
    std::uint64_t held = 99;
    EXPECT_EQ(limit.admit(held, start + step.at), step.admitted);
    EXPECT_EQ(held, step.heldBack);
  }
}

TEST(RepeatLimit, ThreadsTogetherGetNoMoreThanTheLimit) {
  RepeatLimit limit(5, 1h);
  std::vector<std::thread> threads;
  std::vector<int> admitted(4, 0);
  for (int& count : admitted) {
    threads.emplace_back([&limit, &count] {
      for (int i = 0; i < 1000; ++i) {
        std::uint64_t held = 0;
        if (limit.admit(held)) ++count;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  int total = 0;
  for (int const count : admitted) total += count;
  EXPECT_EQ(total, 5);
  std::uint64_t held = 0;
  EXPECT_TRUE(limit.admit(held, Clock::now() + 2h));
  EXPECT_EQ(held, 3995u);
}

TEST_F(LoggingTest, AFloodKeepsTheLinesWrittenWholeAndSaysWhatWasHeld) {
  std::ostringstream out;
  registerOstream("flood", out, 15);
  RepeatLimit limit(2, 1h);
  for (int i = 0; i < 10; ++i) {
    bool const written =
        log(limit, "refused client " + std::to_string(i), "flood", 1, LogMsgType::Error);
    EXPECT_EQ(written, i < 2) << i;
  }
  std::vector<std::string> const lines = splitLines(out.str());
  ASSERT_EQ(lines.size(), 2u) << out.str();
  EXPECT_TRUE(isLogLine(lines[0], kErrorTag, 1, "refused client 0")) << lines[0];
  EXPECT_TRUE(isLogLine(lines[1], kErrorTag, 1, "refused client 1")) << lines[1];
  EXPECT_EQ(heldBackLine(8), "8 similar lines held back");
  // A key nobody registered: nothing written, and the limit still counts.
  RepeatLimit other(1, 1h);
  EXPECT_FALSE(log(other, "text", "nobody", 0, LogMsgType::Info));
}

}  // namespace
}  // namespace qor::logging::testing

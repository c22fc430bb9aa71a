// The limit on lines of one kind: how many get through per window, what the
// held-back count says, what makes lines one kind, and the lines written
// keeping their text.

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
    EXPECT_EQ(limit.admit("kind", held, start + step.at), step.admitted);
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
        if (limit.admit("kind", held)) ++count;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  int total = 0;
  for (int const count : admitted) total += count;
  EXPECT_EQ(total, 5);
  std::uint64_t held = 0;
  EXPECT_TRUE(limit.admit("kind", held, Clock::now() + 2h));
  EXPECT_EQ(held, 3995u);
}

// All malformed requests shared one count: after five lines in ten seconds a
// different error ("unknown request type", "request has bad format") never
// reached the log. Each kind now has its own count.
TEST(RepeatLimit, EachKindHasItsOwnCount) {
  RepeatLimit limit(2, 1h);
  Clock::time_point const start = Clock::now();
  struct Step {
    char const* kind;
    Clock::duration at;
    bool admitted;
    std::uint64_t heldBack;
  };
  std::vector<Step> const steps = {
      {"a", 0s, true, 0}, {"a", 1s, true, 0}, {"a", 2s, false, 0}, {"a", 3s, false, 0},
      {"b", 4s, true, 0}, {"c", 5s, true, 0}, {"b", 6s, true, 0},  {"b", 7s, false, 0},
      {"a", 2h, true, 2}, {"b", 2h, true, 1}, {"c", 2h, true, 0},
  };
  for (Step const& step : steps) {
    SCOPED_TRACE(std::string(step.kind) + " at " +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(step.at).count()));
    std::uint64_t held = 99;
    EXPECT_EQ(limit.admit(step.kind, held, start + step.at), step.admitted);
    EXPECT_EQ(held, step.heldBack);
  }
}

// A client that could make a new kind with every line would have no limit at
// all: while every place is taken by a running window, further kinds share
// one count; a window that ended with nothing held back gives its place up.
TEST(RepeatLimit, KindsBeyondTheLastPlaceShareOneCount) {
  RepeatLimit limit(2, 1h);
  Clock::time_point const start = Clock::now();
  std::uint64_t held = 0;
  for (std::size_t i = 0; i < RepeatLimit::kKinds; ++i) {
    ASSERT_TRUE(limit.admit("kind " + std::string(i + 1, 'x'), held, start));
  }
  EXPECT_TRUE(limit.admit("late 1", held, start));
  EXPECT_TRUE(limit.admit("late 2", held, start));
  EXPECT_FALSE(limit.admit("late 3", held, start));
  // The kinds that have a place still count on their own.
  EXPECT_TRUE(limit.admit("kind x", held, start));
  // Once the windows have ended, a new kind gets a place of its own.
  EXPECT_TRUE(limit.admit("late 3", held, start + 2h));
  EXPECT_TRUE(limit.admit("late 3", held, start + 2h));
  EXPECT_FALSE(limit.admit("late 3", held, start + 2h));
}

TEST(RepeatLimit, LinesThatDifferOnlyInTheirValuesAreOneKind) {
  struct Pair {
    char const* first;
    char const* second;
    bool sameKind;
  };
  std::vector<Pair> const pairs = {
      {"[in RequestParser::parseRequest:66] Version in request (29) is higher than expected (30)",
       "[in RequestParser::parseRequest:66] Version in request (31) is higher than expected (30)",
       true},
      {"[in RequestParser::parseRequest:72] unknown request type: 27",
       "[in RequestParser::parseRequest:72] unknown request type: 255", true},
      {"refused request with host \"evil.example\"", "refused request with host \"a\"", true},
      {"refused request with host \"unclosed", "refused request with host \"other", true},
      {"parsing error. Expected list of values at position 6 ( buffer 1 0 ...)",
       "parsing error. Expected list of values at position 1234 ( buffer 255 7 ...)", true},
      {"unknown request type: 27", "request has bad format", false},
      {"[in RequestParser::parseGetSimilarPhotosRequest:47] parsing error. Expected more buffer",
       "[in RequestParser::parseGetPhotoTagsRequest:47] parsing error. Expected more buffer",
       false},
      {"host \"a\" refused", "origin \"a\" refused", false},
  };
  for (Pair const& pair : pairs) {
    SCOPED_TRACE(std::string(pair.first) + " / " + pair.second);
    EXPECT_EQ(lineKind(pair.first) == lineKind(pair.second), pair.sameKind);
  }
  // Only the beginning of a long line tells its kind.
  std::string const beginning(300, 'a');
  EXPECT_EQ(lineKind(beginning + "1"), lineKind(beginning + "2"));
  EXPECT_EQ(lineKind("type: 27 \"name\""), "type: # \"\"");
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

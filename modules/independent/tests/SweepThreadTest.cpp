#include "qor/independent/SweepThread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "qor/testing/Eventually.hpp"

namespace qor::independent {
namespace {

using namespace std::chrono_literals;
using Clock = SweepThread::Clock;

// Nothing runs until a round is asked for; an asked round runs, and then
// again when the round asks; a round that asks for nothing sleeps until asked.
TEST(SweepThread, RunsWhenAskedAndWhenItsRoundAsks) {
  std::atomic<int> rounds{0};
  std::atomic<bool> again{true};
  SweepThread sweep([&] {
    ++rounds;
    return again ? Clock::now() + 20ms : Clock::time_point::max();
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(rounds.load(), 0);

  sweep.runBy(Clock::now());
  EXPECT_TRUE(testing::eventually([&] { return rounds.load() >= 3; }));
  again = false;
  int const settled = [&] {
    int seen = -1;
    while (seen != rounds.load()) {
      seen = rounds.load();
      std::this_thread::sleep_for(60ms);
    }
    return seen;
  }();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(rounds.load(), settled);

  sweep.runBy(Clock::now() + 10ms);
  EXPECT_TRUE(testing::eventually([&] { return rounds.load() == settled + 1; }));
}

// An earlier time asked for brings the round forward; the owner's end does
// not wait for a round far ahead, and a round under way sees it coming.
TEST(SweepThread, EarlierAsksComeFirstAndTheEndWaitsForNoDeadline) {
  std::atomic<int> rounds{0};
  auto sweep = std::make_unique<SweepThread>([&] {
    ++rounds;
    return Clock::now() + 1h;
  });
  sweep->runBy(Clock::now() + 1h);
  sweep->runBy(Clock::now() + 10ms);
  EXPECT_TRUE(testing::eventually([&] { return rounds.load() == 1; }));
  auto const start = Clock::now();
  sweep.reset();
  EXPECT_LT(Clock::now() - start, 1s);
  EXPECT_EQ(rounds.load(), 1);

  SweepThread* self = nullptr;
  std::atomic<bool> inRound{false};
  auto looping = std::make_unique<SweepThread>([&] {
    inRound = true;
    while (!self->stopping()) std::this_thread::sleep_for(1ms);
    return Clock::time_point::max();
  });
  self = looping.get();
  looping->runBy(Clock::now());
  EXPECT_TRUE(testing::eventually([&] { return inRound.load(); }));
  looping.reset();
}

}  // namespace
}  // namespace qor::independent

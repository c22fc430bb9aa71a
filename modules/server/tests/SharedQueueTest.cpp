// The records the server's threads share: the queues between the HTTP side
// and the workers, and the status records.

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qor/lrplugin/Status.hpp"
#include "qor/lrplugin/request_handling/RequestHandlerStatus.hpp"
#include "qor/lrplugin/request_handling/SharedQueue.hpp"
#include "qor/testing/Eventually.hpp"

namespace qor::lrplugin::request_handling {
namespace {

using namespace std::chrono_literals;
using qor::testing::eventually;

struct Item {
  int id;
};
using Queue = SharedQueue<Item>;

// Chooses the entry with the given id.
auto _withId(int id) {
  return [id](Queue::Entries const& entries) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i]->id == id) return i;
    }
    return std::nullopt;
  };
}

TEST(SharedQueueTest, TakesTheChosenEntryOutOfAnyPosition) {
  Queue queue;
  for (int id : {1, 2, 3}) queue.push(std::make_shared<Item>(Item{id}));
  EXPECT_EQ(queue.take(_withId(2))->id, 2);
  EXPECT_EQ(queue.take(_withId(2)), nullptr);
  EXPECT_EQ(queue.size(), 2u);
  std::vector<int> left;
  queue.withEntries([&](Queue::Entries& entries) {
    for (auto const& entry : entries) left.push_back(entry->id);
  });
  EXPECT_EQ(left, (std::vector<int>{1, 3}));
}

// A waiter is woken by the entry it waits for, not by a timer: it keeps
// waiting through entries that are not its own.
TEST(SharedQueueTest, AWaiterWakesForItsEntry) {
  Queue queue;
  auto waiter = std::async(std::launch::async,
                           [&] { return queue.waitAndTake(_withId(7), [] { return false; }); });
  queue.push(std::make_shared<Item>(Item{6}));
  EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
  queue.push(std::make_shared<Item>(Item{7}));
  ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(waiter.get()->id, 7);
  EXPECT_EQ(queue.size(), 1u);
}

// After the status word changes, wakeAll lets every waiter see it.
TEST(SharedQueueTest, AStatusChangeEndsTheWait) {
  Queue queue;
  std::mutex statusMutex;
  Status status;
  auto const stopped = [&] {
    std::lock_guard<std::mutex> lock(statusMutex);
    return status.status() != 0;
  };
  auto first =
      std::async(std::launch::async, [&] { return queue.waitAndTake(_withId(1), stopped); });
  auto second =
      std::async(std::launch::async, [&] { return queue.waitAndTake(_withId(2), stopped); });
  EXPECT_EQ(first.wait_for(50ms), std::future_status::timeout);
  {
    std::lock_guard<std::mutex> lock(statusMutex);
    status.setStatus(2);
  }
  queue.wakeAll();
  ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(first.get(), nullptr);
  EXPECT_EQ(second.get(), nullptr);
}

// An entry wakes one waiter that wants it, not every waiter: two waiters
// for any entry are woken one per entry, and each gets one.
TEST(SharedQueueTest, EachEntryWakesOneWaiterThatWantsIt) {
  Queue queue;
  auto const any = [](Queue::Entries const& entries) -> std::optional<std::size_t> {
    return entries.empty() ? std::nullopt : std::optional<std::size_t>(0);
  };
  // A waiter asks `never` under the queue's lock right before it waits, so
  // once both have asked, both wait.
  std::atomic<int> asked{0};
  auto const never = [&] {
    ++asked;
    return false;
  };
  auto first = std::async(std::launch::async, [&] { return queue.waitAndTake(any, never); });
  auto second = std::async(std::launch::async, [&] { return queue.waitAndTake(any, never); });
  EXPECT_TRUE(eventually([&] { return asked >= 2; }));
  queue.push(std::make_shared<Item>(Item{1}));
  auto const ready = [](auto& waiter) { return waiter.wait_for(0s) == std::future_status::ready; };
  EXPECT_TRUE(eventually([&] { return ready(first) || ready(second); }));
  // Time for the other waiter to return too, were it wrongly given the entry.
  std::this_thread::sleep_for(50ms);
  EXPECT_NE(ready(first), ready(second));
  queue.push(std::make_shared<Item>(Item{2}));
  ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(first.get()->id + second.get()->id, 3);
}

TEST(SharedQueueTest, ATimedWaitGivesUpOrTakesWhatComes) {
  Queue queue;
  auto const start = std::chrono::steady_clock::now();
  EXPECT_EQ(queue.waitAndTakeFor(
                _withId(1), [] { return false; }, 30ms),
            nullptr);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
  auto waiter = std::async(std::launch::async, [&] {
    return queue.waitAndTakeFor(
        _withId(2), [] { return false; }, 10s);
  });
  queue.push(std::make_shared<Item>(Item{2}));
  ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(waiter.get()->id, 2);
}

TEST(SharedQueueTest, AnEntryAlreadyThereIsTakenWithoutWaiting) {
  Queue queue;
  queue.push(std::make_shared<Item>(Item{4}));
  EXPECT_EQ(queue.waitAndTake(_withId(4), [] { return true; })->id, 4);
}

// A deferred taker holds no thread: the push that brings its entry hands it
// over on the pushing thread, after the queue's lock is released (the
// delivery may use the queue again).
TEST(SharedQueueTest, ADeferredTakerGetsItsEntryFromThePush) {
  Queue queue;
  std::vector<int> delivered;
  std::thread::id deliveredOn;
  auto const deliver = [&](Queue::Entry entry) {
    delivered.push_back(entry != nullptr ? entry->id : -1);
    deliveredOn = std::this_thread::get_id();
    EXPECT_LE(queue.size(), 2u);  // would deadlock under the queue's lock
  };
  queue.takeWhenReady(
      _withId(7), [] { return false; }, deliver);
  queue.push(std::make_shared<Item>(Item{6}));
  EXPECT_TRUE(delivered.empty());
  std::thread([&] { queue.push(std::make_shared<Item>(Item{7})); }).join();
  EXPECT_EQ(delivered, std::vector<int>{7});
  EXPECT_NE(deliveredOn, std::this_thread::get_id());
  EXPECT_EQ(queue.size(), 1u);
  // An entry that is there already is delivered at once, once.
  queue.takeWhenReady(
      _withId(6), [] { return false; }, deliver);
  EXPECT_EQ(delivered, (std::vector<int>{7, 6}));
  queue.push(std::make_shared<Item>(Item{6}));
  EXPECT_EQ(delivered, (std::vector<int>{7, 6}));
}

TEST(SharedQueueTest, ADeferredTakerIsToldOfAStatusChange) {
  Queue queue;
  std::atomic<bool> stopped{false};
  std::vector<int> delivered;
  auto const deliver = [&](Queue::Entry entry) {
    delivered.push_back(entry != nullptr ? entry->id : -1);
  };
  queue.takeWhenReady(
      _withId(1), [&] { return stopped.load(); }, deliver);
  queue.takeWhenReady(
      _withId(2), [&] { return stopped.load(); }, deliver);
  queue.wakeAll();
  EXPECT_TRUE(delivered.empty());
  stopped = true;
  queue.wakeAll();
  EXPECT_EQ(delivered, (std::vector<int>{-1, -1}));
  queue.takeWhenReady(
      _withId(3), [&] { return stopped.load(); }, deliver);
  EXPECT_EQ(delivered, (std::vector<int>{-1, -1, -1}));
  queue.push(std::make_shared<Item>(Item{1}));
  EXPECT_EQ(delivered.size(), 3u);
}

TEST(StatusRecordsTest, StartZeroed) {
  Status const status;
  EXPECT_EQ(status.status(), 0);
  EXPECT_EQ(status.engineDatabaseFile(), "");
  RequestHandlerStatus const handlers;
  EXPECT_FALSE(handlers.isTranslated());
  EXPECT_FALSE(handlers.isApiInitialized());
  EXPECT_EQ(handlers.consistencyCheckState(), RequestHandlerStatus::ConsistencyCheckState::NOT_RUN);
  EXPECT_FALSE(handlers.abortConsistencyCheck());
  EXPECT_FALSE(handlers.preventIdle());
  EXPECT_EQ(handlers.preventIdleAssertionId(), 0u);
  EXPECT_FALSE(handlers.cullingConsistencyCheckRunning());
}

}  // namespace
}  // namespace qor::lrplugin::request_handling

/*
 * Checks the exact behaviour that pooled model instances rely on. SynchronizedQueue hands out
 * items in push order, and reset both wakes blocked takers with an exception and drops idle items.
 * CoreMLUsedModel holds an instance popped from a ModelQueue and gives it back when done() is
 * called or when it is destroyed, including during stack unwinding. Instances are compared by
 * pointer, so each check shows which instance went where.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "TestSupport.hpp"
#include "qor/neural_net_interface/implementation_wrapper/CoreMLModelWrapper.hpp"
#include "qor/neural_net_interface/implementation_wrapper/CoreMLUsedModel.hpp"
#include "qor/neural_net_interface/utility/SynchronizedQueue.hpp"
#include "qor/testing/Eventually.hpp"

namespace qor::neural_net_interface::implementation_wrapper {
namespace {

using qor::algorithms::utility::SynchronizedQueue;
using namespace std::chrono_literals;

// The exact what() text a waiting taker gets when the queue is reset under it.
constexpr const char* kResetText = "SynchronizedQueue: reset while waiting";

// A real instance, loaded straight from a generated model file.
std::shared_ptr<CoreMLModelWrapper> makeInstance() {
  // Each call loads a separate instance, so two calls give two pointers that the pool tests can
  // tell apart.
  return std::make_shared<CoreMLModelWrapper>(testing::modelPath("identity"), Device::DEFAULT, 0);
}

TEST(SynchronizedQueueTest, ItemsComeOutInTheOrderTheyWentIn) {
  SynchronizedQueue<int> queue;
  queue.push(1);
  queue.emplace(2);
  queue.push(3);
  EXPECT_EQ(queue.waitAndPop(), 1);
  EXPECT_EQ(queue.waitAndPop(), 2);
  EXPECT_EQ(queue.waitAndPop(), 3);
}

TEST(SynchronizedQueueTest, ResetWakesEveryWaiterWithTheResetText) {
  SynchronizedQueue<int> queue;
  auto taker = [&] { queue.waitAndPop(); };
  auto first = std::async(std::launch::async, taker);
  auto second = std::async(std::launch::async, taker);
  // Waits until both threads are blocked inside waitAndPop, so reset meets real waiters rather
  // than an empty queue with no takers yet.
  ASSERT_TRUE(qor::testing::eventually([&] { return queue.waitingTakers() == 2; }, 5s));
  queue.reset();
  // reset returns once both takers have left waitAndPop; their threads then
  // finish with the reset exception.
  EXPECT_EQ(queue.waitingTakers(), 0);
  ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  for (auto* result : {&first, &second}) {
    try {
      result->get();
      ADD_FAILURE() << "a waiting taker got an item from a reset queue";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), kResetText);
    }
  }
  // The queue is back to normal: a later item is handed out as usual.
  queue.push(7);
  EXPECT_EQ(queue.waitAndPop(), 7);
}

TEST(SynchronizedQueueTest, ResetWithoutWaitersDropsTheItemsAtOnce) {
  SynchronizedQueue<std::shared_ptr<int>> queue;
  auto item = std::make_shared<int>(1);
  queue.push(item);
  queue.reset();
  // A use count of 1 means only the test's own pointer is left: reset destroyed the queue's copy
  // instead of keeping it until a later pop.
  EXPECT_EQ(item.use_count(), 1) << "the idle item is released by reset";
  queue.push(std::make_shared<int>(2));
  EXPECT_EQ(*queue.waitAndPop(), 2);
}

TEST(CoreMLUsedModelTest, SecondTakerWaitsForTheBorrowedInstance) {
  ModelQueue queue;
  const auto instance = makeInstance();
  queue.push(instance);

  // Popping takes the only instance out, so the second taker below has to block until this
  // borrower is destroyed.
  auto borrowed = std::make_unique<CoreMLUsedModel>(queue.waitAndPop(), queue);
  std::atomic<bool> gotIt{false};
  auto second = std::async(std::launch::async, [&] {
    CoreMLUsedModel used(queue.waitAndPop(), queue);
    gotIt = true;
    return used.model();
  });
  std::this_thread::sleep_for(50ms);  // time enough for a second taker that wrongly gets it
  EXPECT_FALSE(gotIt) << "the only instance is borrowed";
  borrowed.reset();  // gives it back
  EXPECT_EQ(second.get(), instance);
  EXPECT_EQ(queue.waitAndPop(), instance) << "the second borrower gave it back too";
}

// One borrower after another keeps to one instance: the one given back
// last is lent first.
TEST(CoreMLUsedModelTest, TheInstanceGivenBackLastIsLentFirst) {
  ModelQueue queue;
  const auto first = makeInstance();
  const auto second = makeInstance();
  queue.push(first);
  queue.push(second);
  // Each round's borrower is destroyed at the end of the loop body and gives first back. Getting
  // first again every time shows a returned instance is lent ahead of second, which has waited
  // since the start.
  for (int round = 0; round < 3; ++round) {
    CoreMLUsedModel used(queue.waitAndPop(), queue);
    EXPECT_EQ(used.model(), first) << round;
  }
  {
    CoreMLUsedModel one(queue.waitAndPop(), queue);
    CoreMLUsedModel other(queue.waitAndPop(), queue);
    EXPECT_EQ(other.model(), second);
    // one gives first back now; at the end of the block other's destructor gives second back and
    // one's destructor adds nothing, so second is the last one given back.
    one.done();
  }
  EXPECT_EQ(queue.waitAndPop(), second) << "given back after the first";
}

TEST(CoreMLUsedModelTest, DoneGivesTheInstanceBackOnce) {
  ModelQueue queue;
  const auto instance = makeInstance();
  {
    // The instance is handed in directly and never pushed, so the queue starts empty and anything
    // in it later came from done().
    CoreMLUsedModel used(instance, queue);
    used.done();
    EXPECT_EQ(used.model(), nullptr);
    used.done();
  }
  EXPECT_EQ(queue.waitAndPop(), instance);
  queue.push(nullptr);  // a marker: nothing else may have been given back
  EXPECT_EQ(queue.waitAndPop(), nullptr);
}

TEST(CoreMLUsedModelTest, AnExceptionInTheBorrowingScopeGivesTheInstanceBack) {
  ModelQueue queue;
  const auto instance = makeInstance();
  queue.push(instance);
  try {
    // Unwinding from the throw runs the destructor, which gives the instance back.
    CoreMLUsedModel used(queue.waitAndPop(), queue);
    throw std::runtime_error("prediction failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(queue.waitAndPop(), instance);
}

}  // namespace
}  // namespace qor::neural_net_interface::implementation_wrapper

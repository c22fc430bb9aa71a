// The task object and the task map on their own: progress arithmetic, the
// cancel flag, ownership and the result request's one-step removal.

#include "qor/tessiv/engine/core/AsyncTask.hpp"

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "TestDatabase.hpp"
#include "qor/tessiv/engine/core/AsyncTaskMap.hpp"
#include "qor/tessiv/engine/messages/replies/CountReply.hpp"

namespace qor::tessiv::engine {
namespace {

using qor::tessiv::testing::thrown;

// Each case starts from a fresh task whose maximum is 100, as the "below zero" result {0, 100}
// shows. Progress is clamped into [0, maximum]. Worked: 90 + 20 = 110 clamps to 100. 30 plus a
// step of -5 stays at 30, so a negative step changes nothing. Lowering the maximum to 10 pulls a
// progress of 40 down to 10, while raising it to 400 keeps 40.
TEST(AsyncTaskTest, ProgressStaysWithinZeroAndTheMaximum) {
  struct Case {
    char const* what;
    void (*change)(AsyncTask&);
    std::pair<float, float> expected;
  };
  // clang-format off
  Case const cases[] = {
      {"above the maximum",  [](AsyncTask& t) { t.setProgress(150); },                         {100, 100}},
      {"below zero",         [](AsyncTask& t) { t.setProgress(-1); },                          {0, 100}},
      {"negative step",      [](AsyncTask& t) { t.setProgress(30); t.addProgress(-5); },       {30, 100}},
      {"step past the end",  [](AsyncTask& t) { t.setProgress(90); t.addProgress(20); },       {100, 100}},
      {"lower maximum",      [](AsyncTask& t) { t.setProgress(40); t.setProgressMaximum(10); }, {10, 10}},
      {"higher maximum",     [](AsyncTask& t) { t.setProgress(40); t.setProgressMaximum(400); }, {40, 400}},
  };
  // clang-format on
  for (Case const& c : cases) {
    AsyncTask task(AsyncTaskType::REPAIR_BITCODES);
    c.change(task);
    // progress() yields the pair (current, maximum).
    EXPECT_EQ(task.progress(), c.expected) << c.what;
  }
}

// Only CREATED and RUNNING report cancelable. Yet cancel() raises the canceling flag for every
// status except FINISHED, and it never changes the status itself.
TEST(AsyncTaskTest, CancelFlagIsRaisedUnlessTheTaskFinished) {
  for (auto const status : {AsyncTaskStatus::CREATED, AsyncTaskStatus::RUNNING,
                            AsyncTaskStatus::CANCELED, AsyncTaskStatus::FINISHED}) {
    AsyncTask task(AsyncTaskType::FIND_DUPLICATE_IMAGES);
    task.setStatus(status);
    EXPECT_EQ(task.cancelable(),
              status == AsyncTaskStatus::CREATED || status == AsyncTaskStatus::RUNNING);
    task.cancel();
    // The second call checks that repeated cancels neither throw nor alter the result.
    task.cancel();
    EXPECT_EQ(task.canceling(), status != AsyncTaskStatus::FINISHED);
    EXPECT_EQ(task.status(), status);
  }
}

// Ids come from one counter advanced on each construction. The middle task is never put into a
// map, yet it still uses up an id, so three tasks built in a row get consecutive ids.
TEST(AsyncTaskTest, IdsGrowByOneAndSynchronousTasksTakeTheirShare) {
  AsyncTask first(AsyncTaskType::REPAIR_BITCODES);
  AsyncTask local(AsyncTaskType::REPAIR_BITCODES);
  AsyncTask second(AsyncTaskType::REPAIR_BITCODES);
  EXPECT_EQ(local.id(), first.id() + 1);
  EXPECT_EQ(second.id(), first.id() + 2);
}

// The worker spins until the task reports canceling. If the destructor did not cancel, leaving the
// scope would hang. If it did not join the thread, `sawCancel` could still be false at the check
// below.
TEST(AsyncTaskTest, DestroyingARunningTaskCancelsItAndWaitsForItsThread) {
  std::atomic<bool> sawCancel{false};
  {
    auto task = std::make_unique<AsyncTask>(AsyncTaskType::REPAIR_BITCODES);
    task->setStatus(AsyncTaskStatus::RUNNING);
    // The lambda holds a reference to the task object itself. That reference stays valid because
    // the destructor waits for the thread before the object is gone.
    AsyncTask& running = *task;
    task->setThread(std::make_unique<std::thread>([&running, &sawCancel] {
      while (!running.canceling()) std::this_thread::yield();
      sawCancel = true;
    }));
  }
  // Reading the flag after the scope closed proves that the cancel and the join both happened
  // during destruction.
  EXPECT_TRUE(sawCancel);
}

class AsyncTaskMapTest : public ::testing::Test {
 protected:
  std::shared_ptr<AsyncTask> add(AsyncTaskType type, AsyncTaskStatus status) {
    // emplaceTask hands back the pointer now held by the map, so setting the status afterwards
    // changes the stored task.
    auto task = map.emplaceTask(std::make_shared<AsyncTask>(type));
    task->setStatus(status);
    return task;
  }
  AsyncTaskMap map;
};

TEST_F(AsyncTaskMapTest, UnknownAndEmptyTasksAreRefused) {
  // `thrown` runs the call and returns the exception it raised. The unknown-task text ends with
  // the requested id.
  auto const unknown = thrown([&] { map.findTask(987654321); });
  EXPECT_EQ(unknown.statusCode(), error_handling::TASK_UNKNOWN);
  EXPECT_EQ(unknown.description(), "AsyncTaskMap: Asynchronous task is unknown 987654321");
  EXPECT_EQ(thrown([&] { map.removeTask(987654321); }).statusCode(), error_handling::TASK_UNKNOWN);
  // A null task is refused as an internal error, not as an unknown task.
  auto const empty = thrown([&] { map.emplaceTask(nullptr); });
  EXPECT_EQ(empty.statusCode(), error_handling::INTERNAL_ERROR);
  EXPECT_EQ(empty.description(), "AsyncTaskMap: Asynchronous task is invalid");
}

TEST_F(AsyncTaskMapTest, ResultIsTakenOnceAndOnlyWhenReadyAndOfTheRightType) {
  auto const running = add(AsyncTaskType::REPAIR_BITCODES, AsyncTaskStatus::RUNNING);
  auto const finished = add(AsyncTaskType::REPAIR_BITCODES, AsyncTaskStatus::FINISHED);
  finished->setReply(std::make_unique<messages::CountReply>(7));

  // A task still running gives TASK_NOT_FINISHED. A type mismatch gives INVALID_ARGUMENT. Neither
  // refusal removes anything, as the size of 2 below confirms.
  auto const notYet =
      thrown([&] { map.takeFinishedTask(running->id(), AsyncTaskType::REPAIR_BITCODES); });
  EXPECT_EQ(notYet.statusCode(), error_handling::TASK_NOT_FINISHED);
  EXPECT_EQ(notYet.description(), "Asynchronous task has not finished yet");
  auto const wrongType =
      thrown([&] { map.takeFinishedTask(finished->id(), AsyncTaskType::FIND_DUPLICATE_IMAGES); });
  EXPECT_EQ(wrongType.statusCode(), error_handling::INVALID_ARGUMENT);
  EXPECT_EQ(wrongType.description(), "Asynchronous task has a different type than requested");
  EXPECT_EQ(map.size(), 2u);

  // A successful take removes the task and returns the very object that was stored. Taking it
  // again finds nothing and gives TASK_UNKNOWN.
  auto const taken = map.takeFinishedTask(finished->id(), AsyncTaskType::REPAIR_BITCODES);
  EXPECT_EQ(taken.get(), finished.get());
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(thrown([&] {
              map.takeFinishedTask(finished->id(), AsyncTaskType::REPAIR_BITCODES);
            }).statusCode(),
            error_handling::TASK_UNKNOWN);
}

TEST_F(AsyncTaskMapTest, AFoundTaskOutlivesItsRemovalFromTheMap) {
  // A status request held a reference into the map, which a result request
  // could destroy under it.
  auto const id = add(AsyncTaskType::REPAIR_BITCODES, AsyncTaskStatus::FINISHED)->id();
  // The shared pointer keeps the task alive, so it can still be read after the map has dropped it.
  std::shared_ptr<AsyncTask> const found = map.findTask(id);
  map.removeTask(id);
  EXPECT_EQ(found->status(), AsyncTaskStatus::FINISHED);
  EXPECT_EQ(found->id(), id);
}

TEST_F(AsyncTaskMapTest, TakingAllCancelsEveryTask) {
  auto const a = add(AsyncTaskType::REPAIR_BITCODES, AsyncTaskStatus::CREATED);
  auto const b = add(AsyncTaskType::REPAIR_BITCODES, AsyncTaskStatus::RUNNING);
  // takeAll empties the map and raises the cancel flag of CREATED and RUNNING tasks alike.
  EXPECT_EQ(map.takeAll().size(), 2u);
  EXPECT_EQ(map.size(), 0u);
  EXPECT_TRUE(a->canceling());
  EXPECT_TRUE(b->canceling());
}

}  // namespace
}  // namespace qor::tessiv::engine

// The handler under several threads: resets beside tasks, result requests
// racing for one reply, requests beside resets, and the photo lock set.
// These are the tests run under ThreadSanitizer.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "EngineFixture.hpp"
#include "qor/tessiv/engine/core/AsyncTask.hpp"
#include "qor/tessiv/engine/core/LockedImagesSet.hpp"
#include "qor/tessiv/engine/messages/replies/AsyncTaskStatusReply.hpp"
#include "qor/tessiv/engine/messages/replies/StatusReply.hpp"
#include "qor/tessiv/engine/messages/requests/CancelAsyncTaskRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskResultRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetPluginVersionInformationRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetTessivInfoRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RepairBitcodesRequest.hpp"
#include "qor/testing/Eventually.hpp"
#include "qor/testing/Gate.hpp"
#include "qor/testing/MustFinish.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;
using namespace std::chrono_literals;
using engine::AsyncTask;
using engine::AsyncTaskStatus;
using engine::AsyncTaskType;

using qor::testing::eventually;
using qor::testing::mustFinish;

class ConcurrencyTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    start(settings());
  }
  // Work that runs until the task is canceled, then ends as canceled.
  static Reply untilCanceled(AsyncTask& task) {
    while (!task.canceling()) std::this_thread::sleep_for(1ms);
    throw error_handling::TessivException(error_handling::TASK_CANCELED, "canceled");
  }
};

TEST_F(ConcurrencyTest, AResetCancelsRunningTasksBeforeWaitingForThem) {
  // The reset waited for the handler lock, which running tasks hold until
  // their work ends, and canceled them only once it had the lock.
  std::atomic<bool> running{false};
  auto const id =
      handler->handleAsynchronously(AsyncTaskType::REPAIR_BITCODES, [&](AsyncTask& task) {
        running = true;
        return untilCanceled(task);
      });
  ASSERT_TRUE(eventually([&] { return running.load(); }));
  auto done = std::async(std::launch::async, [&] { handler->reset(); });
  mustFinish(done, "reset beside a running task");
  handler->reinitialize();
  EXPECT_EQ(statusOf(send(GetAsyncTaskStatusRequest(id))).first, 130u);
}

TEST_F(ConcurrencyTest, AResetBesideAJustStartedTaskReturns) {
  // A task started while a reset waited for the lock: its thread waited for
  // the shared lock the reset then held, while the reset joined it.
  qor::testing::Gate gate;
  std::atomic<bool> lateWorkRan{false};
  handler->handleAsynchronously(AsyncTaskType::REPAIR_BITCODES, [&](AsyncTask&) -> Reply {
    gate.wait();  // ignores the cancel flag
    return nullptr;
  });
  EXPECT_TRUE(gate.awaitWaiting(1));
  auto done = std::async(std::launch::async, [&] { handler->reset(); });
  // Nothing shows that the reset waits for the lock, nor that the late task's
  // thread waits behind it: pauses give them the time.
  std::this_thread::sleep_for(100ms);  // the reset now waits for the lock
  handler->handleAsynchronously(AsyncTaskType::REPAIR_BITCODES, [&](AsyncTask&) -> Reply {
    lateWorkRan = true;
    return nullptr;
  });
  std::this_thread::sleep_for(50ms);  // its thread now waits behind the reset
  gate.open();
  mustFinish(done, "reset beside a just-started task");
  EXPECT_FALSE(lateWorkRan);
}

TEST_F(ConcurrencyTest, DestroyingTheHandlerEndsItsRunningTasks) {
  std::atomic<bool> running{false};
  handler->handleAsynchronously(AsyncTaskType::REPAIR_BITCODES, [&](AsyncTask& task) {
    running = true;
    return untilCanceled(task);
  });
  ASSERT_TRUE(eventually([&] { return running.load(); }));
  auto done = std::async(std::launch::async, [&] { handler.reset(); });
  mustFinish(done, "destruction beside a running task");
}

TEST_F(ConcurrencyTest, AStartWithoutAThreadAnswersOneAndLeavesNoTask) {
  // A start whose thread could not be created left its task in the map, in
  // state 0 for ever, under an id the caller never learned.
  inChildProcess([&] {
    // The address space is capped just above what the child uses, so small
    // allocations pass and a thread's stack does not. Waiting threads first
    // take up the stacks the C library keeps for reuse.
    std::atomic<bool> release{false};
    std::vector<std::thread> waiting;
    for (int i = 0; i < 16; ++i) {
      waiting.emplace_back([&] {
        while (!release) std::this_thread::sleep_for(1ms);
      });
    }
    unsigned long long const id = AsyncTask::getNextId() + 1;
    long pages = 0;
    std::FILE* const statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) std::_Exit(2);
    std::fclose(statm);
    rlimit const capped{
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256U << 10U),
        RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &capped) != 0) std::_Exit(3);
    Reply const start = send(RepairBitcodesRequest(true));
    rlimit const open{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &open);
    release = true;
    for (std::thread& thread : waiting) thread.join();
    auto const* refused = dynamic_cast<StatusReply const*>(start.get());
    EXPECT_TRUE(refused != nullptr && refused->statusCode() == 1u) << "the task was started";
    Reply const poll = send(GetAsyncTaskStatusRequest(id));
    auto const* unknown = dynamic_cast<StatusReply const*>(poll.get());
    ASSERT_NE(unknown, nullptr) << "the task is still there";
    EXPECT_EQ(Status(unknown->statusCode(), unknown->description()),
              Status(130, "AsyncTaskMap: Asynchronous task is unknown " + std::to_string(id)));
  });
}

TEST_F(ConcurrencyTest, RacingResultRequestsGetTheReplyExactlyOnce) {
  // Two result requests both joined the task and moved its reply out: one
  // answered with an empty reply, and status requests read a destroyed task.
  for (int round = 0; round < 20; ++round) {
    auto const id = handler->handleAsynchronously(AsyncTaskType::REPAIR_BITCODES, [](AsyncTask&) {
      return std::make_unique<StatusReply>(error_handling::SUCCESS, "done");
    });
    while (as<AsyncTaskStatusReply>(send(GetAsyncTaskStatusRequest(id))).status() !=
           AsyncTaskStatus::FINISHED) {
      std::this_thread::yield();
    }
    std::atomic<bool> go{false};
    std::atomic<int> replies{0};
    std::atomic<int> unknown{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        while (!go) std::this_thread::yield();
        if (t % 2 == 0) {
          Status const status =
              statusOf(send(GetAsyncTaskResultRequest(id, AsyncTaskType::REPAIR_BITCODES)));
          if (status == Status{0, "done"}) ++replies;
          if (status.first == 130) ++unknown;
        } else {
          Reply const reply =
              send(t % 4 == 1 ? static_cast<Request const&>(GetAsyncTaskStatusRequest(id))
                              : static_cast<Request const&>(CancelAsyncTaskRequest(id)));
          EXPECT_NE(reply, nullptr);
        }
      });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(unknown, 3);
  }
}

TEST_F(ConcurrencyTest, RequestsRunBesideResetsAndReinitialisations) {
  // A steady stream of requests kept a reset waiting for tens of seconds:
  // the handler lock let new requests in while the reset waited for it.
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  for (int t = 0; t < 4; ++t) {
    clients.emplace_back([&] {
      while (!stop) {
        Reply const reply = send(GetTessivInfoRequest());
        if (auto const* status = dynamic_cast<StatusReply const*>(reply.get())) {
          EXPECT_EQ(status->statusCode(), error_handling::REQUEST_HANDLER_RESET);
        }
        send(GetPluginVersionInformationRequest());
      }
    });
  }
  auto rounds = std::async(std::launch::async, [&] {
    for (int round = 0; round < 5; ++round) {
      handler->reset();
      handler->reinitialize();
    }
  });
  mustFinish(rounds, "resets beside a stream of requests");
  stop = true;
  for (auto& client : clients) client.join();
}

TEST_F(ConcurrencyTest, PhotoLocksSerialiseEachPhotoWhateverItsName) {
  auto const set = std::make_shared<engine::LockedImagesSet>();
  // Each photo is asked for by its id and URI together or by one of them
  // (the same one throughout: an id alone and a URI alone share nothing the
  // set could know), in either order.
  std::array<std::vector<engine::ImageBase>, 3> const names = {
      std::vector<engine::ImageBase>{engine::ImageBase("file:///a.jpg", 1),
                                     engine::ImageBase("file:///a.jpg"),
                                     engine::ImageBase("file:///a.jpg", 1)},
      std::vector<engine::ImageBase>{engine::ImageBase("file:///b.jpg", 2), engine::ImageBase(2ULL),
                                     engine::ImageBase("file:///b.jpg", 2)},
      std::vector<engine::ImageBase>{engine::ImageBase(3ULL), engine::ImageBase("file:///c.jpg", 3),
                                     engine::ImageBase("file:///c.jpg", 3)}};
  std::array<std::atomic<int>, 3> inside{};
  std::atomic<int> overlaps{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        std::size_t const first = static_cast<std::size_t>((t + i) % 3);
        std::size_t const second = static_cast<std::size_t>((t + 2 * i + 1) % 3);
        std::vector<std::size_t> photos = {first};
        if (second != first) photos.push_back(second);
        std::vector<engine::ImageBase> list;
        for (std::size_t photo : photos) {
          list.push_back(names[photo][static_cast<std::size_t>((i + t + photo) % 3)]);
        }
        if (t % 2 == 1) std::swap(list.front(), list.back());
        auto const token = set->add(list);
        for (std::size_t photo : photos) {
          if (++inside[photo] > 1) ++overlaps;
        }
        std::this_thread::yield();
        for (std::size_t photo : photos) --inside[photo];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(overlaps, 0);
}

}  // namespace
}  // namespace qor::tessiv::testing

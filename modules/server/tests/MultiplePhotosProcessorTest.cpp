// The batch photo processor with per-photo functions of the tests' own.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FakeHandlers.hpp"
#include "LogCapture.hpp"
#include "qor/lrplugin/ServerConstants.hpp"
#include "qor/lrplugin/request_handling/MultiplePhotosProcessor.hpp"
#include "qor/lrplugin/request_handling/requests/AllRequests.hpp"
#include "qor/lrplugin/request_handling/responses/ErrorResponse.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"
#include "qor/testing/Eventually.hpp"

namespace qor::lrplugin::request_handling {
namespace {

using namespace std::chrono_literals;
using testing::codeOf;
using testing::Gate;

// The two request names; the refusal message quotes them.
constexpr char kA[] = "RequestHandlerInitializePhotos";
constexpr char kB[] = "RequestHandlerCompletePhotos";

// Gives ids first to first + count - 1, each with a path built from its id.
std::vector<UninitializedPhoto> _photos(int first, int count) {
  std::vector<UninitializedPhoto> photos;
  for (int i = 0; i < count; ++i)
    photos.emplace_back(first + i, "/photos/" + std::to_string(first + i));
  return photos;
}

// A result with the photo's id, not partial, and code 0.
PhotoAnalysisResult _success(UninitializedPhoto const& photo) {
  return PhotoAnalysisResult(photo.customId(), false, 0);
}

// Per-photo functions that take `time` and count how many run at once.
class ConcurrencyProbe {
 public:
  // Counts the photos running at once and raises most_ with a compare-exchange loop; on failure
  // compare_exchange_weak reloads seen, so the loop ends once most_ holds this count or a larger
  // one. The sleep keeps photos overlapping.
  MultiplePhotosProcessor::ProcessPhoto slow(std::chrono::milliseconds time) {
    return [this, time](UninitializedPhoto const& photo) {
      int const now = ++running_;
      for (int seen = most_.load(); now > seen && !most_.compare_exchange_weak(seen, now);) {
      }
      std::this_thread::sleep_for(time);
      --running_;
      return _success(photo);
    };
  }
  int most() const { return most_.load(); }

 private:
  std::atomic<int> running_{0};
  std::atomic<int> most_{0};
};

class ProcessorTest : public ::testing::Test {
 protected:
  // Each processor shares the fixture's status objects and result store, so the tests can read and
  // change them from outside.
  std::unique_ptr<MultiplePhotosProcessor> make(std::uint32_t threads) {
    return std::make_unique<MultiplePhotosProcessor>(statusMutex, status, handlerStatusMutex,
                                                     handlerStatus, results, threads);
  }
  // Waits until the processor is idle; false after 10 s.
  static bool awaitIdle(MultiplePhotosProcessor const& processor) {
    // Polls the shared status rather than sleeping a fixed time.
    return qor::testing::eventually(
        [&] { return processor.getProcessingStatus() == ProcessingStatus::IDLE; });
  }
  // Drains the result store, so a later call sees only results stored after this one.
  std::set<int> resultIds() {
    std::set<int> ids;
    for (auto const& result : results->getAndDeletePhotoAnalysisResults())
      ids.insert(result.photoId());
    return ids;
  }

  std::shared_ptr<std::mutex> statusMutex = std::make_shared<std::mutex>();
  std::shared_ptr<Status> status = std::make_shared<Status>();
  std::shared_ptr<std::mutex> handlerStatusMutex = std::make_shared<std::mutex>();
  std::shared_ptr<RequestHandlerStatus> handlerStatus = std::make_shared<RequestHandlerStatus>();
  std::shared_ptr<PhotoAnalysisStatus> results = std::make_shared<PhotoAnalysisStatus>();
  // Every batch uses this default request; the tests vary only the name, the photos and the
  // per-photo function.
  InitializePhotosRequest const request;
};

TEST_F(ProcessorTest, RunsABatchOnItsThreadsAndBecomesIdle) {
  auto const processor = make(4);
  ConcurrencyProbe probe;
  // Code 0 means the batch was accepted.
  EXPECT_EQ(codeOf(processor->processPhotos(kA, request, _photos(1, 30), 0, probe.slow(2ms))), 0u);
  ASSERT_TRUE(awaitIdle(*processor));
  std::set<int> expected;
  for (int i = 1; i <= 30; ++i) expected.insert(i);
  EXPECT_EQ(resultIds(), expected);
  EXPECT_LE(probe.most(), 4);
  // With 30 photos of 2 ms on 4 threads, at least two overlap, but never more than the thread
  // count.
  EXPECT_GE(probe.most(), 2);
  EXPECT_EQ(processor->getPhotoCount(), 0u);
  EXPECT_EQ(results->getPhotoAnalysisResultsCount(), 0u);
}

// A new batch is taken whatever its size; a further batch of the running
// request only while at most three photos per thread are queued or in
// progress; a batch of another request is refused.
TEST_F(ProcessorTest, FurtherBatchesAreLimitedAndOthersRefused) {
  testing::LogCapture log;
  std::uint32_t const threads = 4;
  auto const processor = make(threads);
  Gate gate;
  auto const gated = [&](UninitializedPhoto const& photo) {
    gate.wait();
    return _success(photo);
  };
  // All 4 threads block in the gate, leaving 4 photos in progress and 26 queued, which makes 30.
  EXPECT_EQ(codeOf(processor->processPhotos(kA, request, _photos(1, 30), 0, gated)), 0u);
  ASSERT_TRUE(gate.awaitWaiting(4));
  EXPECT_EQ(processor->getPhotoCount(), 30u);
  // 30 photos already exceed the limit of 3 × 4 = 12, so even one more photo of the running
  // request is refused with 115.
  EXPECT_EQ(codeOf(processor->processPhotos(kA, request, _photos(100, 1), 0, gated)), 115u);
  // A different request is refused with code 1 and logs the running request's name.
  EXPECT_EQ(codeOf(processor->processPhotos(kB, request, _photos(200, 1), 0, gated)), 1u);
  EXPECT_TRUE(
      log.has("processPhotos for RequestHandlerCompletePhotos: Another request is "
              "currently running (1, RequestHandlerInitializePhotos)"))
      << log.text();
  EXPECT_EQ(processor->getPhotoCount(), 30u);
  // Cancelling drops the queued photos; the 4 held in the gate stay counted.
  processor->cancelRequest(kA);
  EXPECT_EQ(processor->getPhotoCount(), threads);
  // 4 in progress + 8 = 3 per thread: accepted; one more is not.
  EXPECT_EQ(codeOf(processor->processPhotos(kA, request, _photos(300, 8), 0, gated)), 0u);
  // 4 + 8 + 1 = 13 exceeds 12.
  EXPECT_EQ(codeOf(processor->processPhotos(kA, request, _photos(400, 1), 0, gated)), 115u);
  gate.open();
  ASSERT_TRUE(awaitIdle(*processor));
  std::set<int> const ids = resultIds();
  // The 4 first photos plus the 8 photos from 300 to 307; 100 was never accepted and the queued 5
  // to 30 were cancelled.
  EXPECT_EQ(ids.size(), 12u);
  EXPECT_EQ(ids.count(300), 1u);
  EXPECT_EQ(ids.count(100), 0u);
}

TEST_F(ProcessorTest, CancelOnlyTouchesTheRunningRequest) {
  auto const processor = make(2);
  Gate gate;
  auto const gated = [&](UninitializedPhoto const& photo) {
    gate.wait();
    return _success(photo);
  };
  // Cancelling while idle changes nothing.
  processor->cancelRequest(kA);
  EXPECT_EQ(processor->getProcessingStatus(), ProcessingStatus::IDLE);
  ASSERT_EQ(codeOf(processor->processPhotos(kA, request, _photos(1, 5), 0, gated)), 0u);
  ASSERT_TRUE(gate.awaitWaiting(2));
  // kB is not the running request, so its cancel leaves all 5 photos counted.
  processor->cancelRequest(kB);
  EXPECT_EQ(processor->getPhotoCount(), 5u);
  // Cancelling kA drops the 3 queued photos; the 2 in the gate keep the status at PROCESSING until
  // they finish.
  processor->cancelRequest(kA);
  EXPECT_EQ(processor->getPhotoCount(), 2u);
  EXPECT_EQ(processor->getProcessingStatus(), ProcessingStatus::PROCESSING);
  gate.open();
  ASSERT_TRUE(awaitIdle(*processor));
  EXPECT_EQ(resultIds(), (std::set<int>{1, 2}));
}

// Seven threads are available, but the in-progress limit of 2 caps the overlap at exactly 2.
TEST_F(ProcessorTest, AnInProgressLimitCapsTheParallelPhotos) {
  auto const processor = make(7);
  ConcurrencyProbe probe;
  ASSERT_EQ(codeOf(processor->processPhotos(kA, request, _photos(1, 20), 2, probe.slow(3ms))), 0u);
  ASSERT_TRUE(awaitIdle(*processor));
  EXPECT_EQ(resultIds().size(), 20u);
  EXPECT_EQ(probe.most(), 2);
}

// Regression: a further batch of the running request ran with the first
// batch's per-photo function (an update asked as full ran as partial, and
// answered success).
TEST_F(ProcessorTest, EachBatchRunsWithItsOwnFunction) {
  auto const processor = make(2);
  Gate gate;
  // Both threads wait here on ids 1 and 2, so the second batch is added while the first is still
  // running.
  auto const first = [&](UninitializedPhoto const& photo) {
    gate.wait();
    return PhotoAnalysisResult(photo.customId(), false, 0);
  };
  auto const second = [](UninitializedPhoto const& photo) {
    return PhotoAnalysisResult(photo.customId(), true, 0);
  };
  ASSERT_EQ(codeOf(processor->processPhotos(kA, request, _photos(1, 2), 0, first)), 0u);
  ASSERT_TRUE(gate.awaitWaiting(2));
  ASSERT_EQ(codeOf(processor->processPhotos(kA, request, _photos(10, 2), 0, second)), 0u);
  gate.open();
  ASSERT_TRUE(awaitIdle(*processor));
  for (auto const& result : results->getAndDeletePhotoAnalysisResults()) {
    // Only photos of the second batch, ids 10 and 11, may come out partial.
    EXPECT_EQ(result.registeredPartially(), result.photoId() >= 10) << result.photoId();
  }
}

// Regression: an exception from the per-photo function ended its analysis
// thread and the photo never counted, so the batch never completed.
TEST_F(ProcessorTest, AThrowingPhotoGetsCode1AndTheThreadGoesOn) {
  testing::LogCapture log;
  // With a single thread, the same thread must survive the throws to serve the later batch.
  auto const processor = make(1);
  auto const fragile = [](UninitializedPhoto const& photo) -> PhotoAnalysisResult {
    // Even ids throw, so ids 2, 4 and 6 should come out with code 1.
    if (photo.customId() % 2 == 0) throw std::runtime_error("cannot read");
    return _success(photo);
  };
  ASSERT_EQ(codeOf(processor->processPhotos(kA, request, _photos(1, 6), 0, fragile)), 0u);
  ASSERT_TRUE(awaitIdle(*processor));
  std::vector<PhotoAnalysisResult> const all = results->getAndDeletePhotoAnalysisResults();
  ASSERT_EQ(all.size(), 6u);
  for (auto const& result : all) {
    // A thrown photo still counts, giving a non-partial result with code 1; the other photos get
    // code 0.
    EXPECT_EQ(result,
              PhotoAnalysisResult(result.photoId(), false, result.photoId() % 2 == 0 ? 1 : 0));
  }
  EXPECT_TRUE(log.has("exception in worker thread: cannot read")) << log.text();
  // The one thread still serves.
  ASSERT_EQ(codeOf(processor->processPhotos(kB, request, _photos(50, 1), 0, fragile)), 0u);
  ASSERT_TRUE(awaitIdle(*processor));
  EXPECT_EQ(resultIds(), (std::set<int>{50}));
}

// Regression: a further batch accepted just as the last photo of the batch
// finished stayed queued while the processor was idle, and the next new
// batch threw it away. The end of a batch and the acceptance of a further
// one are decided under one lock now.
TEST_F(ProcessorTest, AFurtherBatchAtTheEndOfABatchIsNeverLost) {
  auto const processor = make(2);
  // The race depends on timing, so the round is repeated 300 times; ids are spaced by 10 so the
  // rounds never collide.
  for (int round = 0; round < 300; ++round) {
    int const base = round * 10;
    ASSERT_EQ(codeOf(processor->processPhotos(kA, request, _photos(base, 1), 0, _success)), 0u);
    // This batch can arrive just as photo base finishes; if it were lost, base + 1 would be
    // missing from the set.
    ASSERT_EQ(codeOf(processor->processPhotos(kA, request, _photos(base + 1, 1), 0, _success)), 0u);
    ASSERT_TRUE(awaitIdle(*processor));
    // A new request's batch after idleness would discard anything still queued.
    ASSERT_EQ(codeOf(processor->processPhotos(kB, request, _photos(base + 2, 1), 0, _success)), 0u);
    ASSERT_TRUE(awaitIdle(*processor));
    ASSERT_EQ(resultIds(), (std::set<int>{base, base + 1, base + 2})) << "round " << round;
  }
}

// A client that has its batch's last result and sees nothing else pending
// may start a batch of another request at once: the result, the count and
// idleness change together.
TEST_F(ProcessorTest, OnceTheLastResultIsInAnotherRequestsBatchIsTaken) {
  auto const processor = make(2);
  // Names alternate, so every batch is another request's batch and is accepted only if the
  // previous one has fully ended.
  for (int round = 0; round < 3000; ++round) {
    char const* const name = round % 2 == 0 ? kA : kB;
    ASSERT_EQ(codeOf(processor->processPhotos(name, request, _photos(round, 1), 0, _success)), 0u)
        << "round " << round;
    auto const deadline = std::chrono::steady_clock::now() + 10s;
    // Busy-waits for the single result, failing after 10 s.
    while (results->getPhotoAnalysisResultsCount() == 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "round " << round;
    }
    // By the time the result is visible, the count must already be zero.
    EXPECT_EQ(processor->getPhotoCount(), 0u);
    results->getAndDeletePhotoAnalysisResults();
  }
}

TEST_F(ProcessorTest, AnEmptyBatchEndsAtOnce) {
  auto const processor = make(2);
  // An empty batch is accepted and leaves the processor idle at once, with no thread work to wait
  // for.
  EXPECT_EQ(codeOf(processor->processPhotos(kA, request, {}, 0, _success)), 0u);
  EXPECT_EQ(processor->getProcessingStatus(), ProcessingStatus::IDLE);
}

TEST_F(ProcessorTest, ANewBatchAsksARunningConsistencyCheckToStop) {
  auto const processor = make(1);
  // While a consistency check is correcting, a new batch sets its abort flag.
  handlerStatus->setConsistencyCheckState(RequestHandlerStatus::ConsistencyCheckState::CORRECTING);
  ASSERT_EQ(codeOf(processor->processPhotos(kA, request, _photos(1, 1), 0, _success)), 0u);
  EXPECT_TRUE(handlerStatus->abortConsistencyCheck());
  ASSERT_TRUE(awaitIdle(*processor));
  // The flag is cleared by hand, so the second check starts from false and shows that a finished
  // check is not asked to stop.
  handlerStatus->setAbortConsistencyCheck(false);
  handlerStatus->setConsistencyCheckState(RequestHandlerStatus::ConsistencyCheckState::FINISHED);
  ASSERT_EQ(codeOf(processor->processPhotos(kA, request, _photos(2, 1), 0, _success)), 0u);
  EXPECT_FALSE(handlerStatus->abortConsistencyCheck());
}

TEST_F(ProcessorTest, ProcessingStatusTransitions) {
  auto const processor = make(1);
  using Pair = std::pair<bool, bool>;
  // The first value tells whether this name now holds the processing status, the second whether
  // processing was already set; 434 starts from idle.
  EXPECT_EQ(processor->trySetProcessingStatus(ProcessingStatus::PROCESSING, kA), Pair(true, false));
  EXPECT_EQ(processor->trySetProcessingStatus(ProcessingStatus::PROCESSING, kA), Pair(true, true));
  EXPECT_EQ(processor->trySetProcessingStatus(ProcessingStatus::PROCESSING, kB), Pair(false, true));
  // Only the name that holds the status may reset it.
  EXPECT_FALSE(processor->tryResetProcessingStatus(kB));
  EXPECT_TRUE(processor->tryResetProcessingStatus(kA));
  EXPECT_EQ(processor->getProcessingStatus(), ProcessingStatus::IDLE);
}

TEST_F(ProcessorTest, AStatusOtherThanRunningEndsTheThreadsAfterTheirPhoto) {
  auto processor = make(2);
  Gate gate;
  auto const gated = [&](UninitializedPhoto const& photo) {
    gate.wait();
    return _success(photo);
  };
  ASSERT_EQ(codeOf(processor->processPhotos(kA, request, _photos(1, 10), 0, gated)), 0u);
  ASSERT_TRUE(gate.awaitWaiting(2));
  {
    // The status is changed under its mutex, the same lock the processor shares.
    std::lock_guard<std::mutex> lock(*statusMutex);
    status->setStatus(2);
  }
  gate.open();
  // The count is checked right after the destructor returns, so the two photos in flight must have
  // stored their results while the queued eight never ran.
  processor.reset();
  EXPECT_EQ(results->getPhotoAnalysisResultsCount(), 2u);
}

TEST(PhotoAnalysisStatusTest, ResultsAreTakenOnce) {
  PhotoAnalysisStatus store;
  // The constructor arguments are id, partial flag and code.
  store.addPhotoAnalysisResults(PhotoAnalysisResult(1, false, 0));
  store.addPhotoAnalysisResults(PhotoAnalysisResult(2, true, 100));
  EXPECT_EQ(store.getPhotoAnalysisResultsCount(), 2u);
  EXPECT_EQ(store.getAndDeletePhotoAnalysisResults(),
            (std::vector<PhotoAnalysisResult>{PhotoAnalysisResult(1, false, 0),
                                              PhotoAnalysisResult(2, true, 100)}));
  // Results are removed on reading, so a second read is empty.
  EXPECT_TRUE(store.getAndDeletePhotoAnalysisResults().empty());
}

TEST(MultiplePhotosProcessorInstanceTest, OneProcessorWhileItLives) {
  auto const statusMutex = std::make_shared<std::mutex>();
  auto const status = std::make_shared<Status>();
  auto const first = MultiplePhotosProcessor::getInstance(
      statusMutex, status, std::make_shared<std::mutex>(), std::make_shared<RequestHandlerStatus>(),
      std::make_shared<PhotoAnalysisStatus>());
  // Null arguments still return the existing instance, so the arguments matter only when it is
  // created.
  auto const second =
      MultiplePhotosProcessor::getInstance(nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->getThreadCount(), NUMBER_OF_ANALYSIS_THREADS);
  // The queue limit is three photos per analysis thread.
  EXPECT_EQ(first->getQueueLimit(), 3 * NUMBER_OF_ANALYSIS_THREADS);
}

}  // namespace
}  // namespace qor::lrplugin::request_handling

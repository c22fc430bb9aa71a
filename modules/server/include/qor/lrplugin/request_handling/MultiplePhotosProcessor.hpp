#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qor/lrplugin/Status.hpp"
#include "qor/lrplugin/UninitializedPhoto.hpp"
#include "qor/lrplugin/request_handling/BaseRequest.hpp"
#include "qor/lrplugin/request_handling/BaseResponse.hpp"
#include "qor/lrplugin/request_handling/PhotoAnalysisStatus.hpp"
#include "qor/lrplugin/request_handling/RequestHandlerStatus.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseRecords.hpp"
#include "qor/lrplugin/request_handling/utility/SynchronizedQueue.hpp"

namespace qor::lrplugin::request_handling {

enum class ProcessingStatus : std::uint32_t {
  IDLE = 0,
  PROCESSING = 1,
};

// Runs the photos of the batch requests (types 1, 16, 28 and 55) on a fixed
// pool of analysis threads, one batch at a time, and leaves each photo's
// result in the PhotoAnalysisStatus store. A batch belongs to the request
// name its handler gives (the handler's class name); further batches under
// the running name join it, up to three photos per analysis thread queued
// or in progress; a batch under another name is refused while one runs.
// The processor is idle again once every photo of the running batch has a
// result or was cancelled: the analysis thread that finishes the last photo
// decides that under the same lock under which further batches are accepted,
// so a batch is never accepted into a batch that is ending. It also stores
// the photo's result under that lock: a client that holds the last result
// and sees nothing pending can start a batch of another request at once.
//
// Every member may be called from any thread. The state lock guards the
// processing status, the running name and the batch's counts; the input
// queue's lock its items; lock order: state lock, queue lock, status mutex;
// the result store's own lock is taken under the state lock.
// The handler-status mutex is taken alone.
class MultiplePhotosProcessor {
 public:
  using ProcessPhoto = std::function<PhotoAnalysisResult(UninitializedPhoto const&)>;

  // The one processor of the process, made by the first call from these
  // shared records with NUMBER_OF_ANALYSIS_THREADS threads; later calls while
  // it lives ignore their arguments. The batch handlers call it from their
  // constructors.
  static std::shared_ptr<MultiplePhotosProcessor> getInstance(
      std::shared_ptr<std::mutex> statusMutex, std::shared_ptr<Status> status,
      std::shared_ptr<std::mutex> requestHandlerStatusMutex,
      std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
      std::shared_ptr<PhotoAnalysisStatus> photoAnalysisStatus);

  // A processor of its own with `threadCount` analysis threads (at least
  // one) and a queue limit of three photos per thread. Throws std::system_error
  // when a thread cannot be started.
  MultiplePhotosProcessor(std::shared_ptr<std::mutex> statusMutex, std::shared_ptr<Status> status,
                          std::shared_ptr<std::mutex> requestHandlerStatusMutex,
                          std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
                          std::shared_ptr<PhotoAnalysisStatus> photoAnalysisStatus,
                          std::uint32_t threadCount);
  // Stops the analysis threads after the photos they are running and joins
  // them; queued photos are dropped.
  virtual ~MultiplePhotosProcessor();
  MultiplePhotosProcessor(MultiplePhotosProcessor const&) = delete;
  MultiplePhotosProcessor& operator=(MultiplePhotosProcessor const&) = delete;

  // Queues `photos`, each to be run through `processPhoto`, and answers the
  // request at once: OkayResponse when queued; ErrorResponse 1 when a batch
  // of another name runs (logged); ErrorResponse 115 when a further batch
  // would bring the photos queued or in progress above the queue limit
  // (nothing is queued). A new batch starts with an empty input queue, keeps
  // `inProgressLimit` (0: as many photos at once as threads) for its whole
  // run, and asks a running consistency check to stop its correction. A
  // per-photo function that throws gives the photo the result {custom id,
  // false, 1}. The caller owns the response.
  std::unique_ptr<BaseResponse> processPhotos(std::string const& requestName,
                                              BaseRequest const& request,
                                              std::vector<UninitializedPhoto> const& photos,
                                              std::uint32_t inProgressLimit,
                                              ProcessPhoto processPhoto);

  // Drops the queued photos of the running batch when it runs under
  // `requestName`; photos in progress finish. Otherwise does nothing.
  void cancelRequest(std::string const& requestName);

  // The photos of the running batch queued or in progress; 0 when idle.
  std::uint32_t getPhotoCount() const;
  ProcessingStatus getProcessingStatus() const;
  std::uint32_t getThreadCount() const { return threadCount_; }
  std::uint32_t getQueueLimit() const { return queueLimit_; }

  // Under the state lock: when idle, stores (status, name) and gives (true,
  // false); when PROCESSING under the same name, (true, true); under another
  // name (false, true), changing nothing.
  std::pair<bool, bool> trySetProcessingStatus(ProcessingStatus status,
                                               std::string const& requestName);
  // Under the state lock: when the running name is `requestName`, becomes
  // idle and gives true; otherwise false.
  bool tryResetProcessingStatus(std::string const& requestName);

 private:
  struct QueuedPhoto {
    UninitializedPhoto photo;
    std::shared_ptr<ProcessPhoto const> process;
    // The batch the photo belongs to.
    std::uint64_t batch;
  };

  std::pair<bool, bool> trySetLocked(ProcessingStatus status, std::string const& requestName);
  // tryResetProcessingStatus with the state lock already held.
  bool tryResetLocked(std::string const& requestName);
  void becomeIdleWhenDone();
  void analyse();
  PhotoAnalysisResult runOne(QueuedPhoto const& queued);
  void finish(QueuedPhoto const& queued, PhotoAnalysisResult const& result);
  bool stopping() const;

  std::uint32_t threadCount_;
  std::uint32_t queueLimit_;
  std::shared_ptr<std::mutex> statusMutex_;
  std::shared_ptr<Status> status_;
  std::shared_ptr<std::mutex> requestHandlerStatusMutex_;
  std::shared_ptr<RequestHandlerStatus> requestHandlerStatus_;
  std::shared_ptr<PhotoAnalysisStatus> photoAnalysisStatus_;

  // Guarded by stateMutex_.
  ProcessingStatus processingStatus_ = ProcessingStatus::IDLE;
  std::string runningRequestName_;
  std::uint64_t batch_ = 0;
  // Photos of the running batch that have a result or were cancelled.
  std::uint64_t finishedCount_ = 0;
  mutable std::mutex stateMutex_;

  std::atomic<std::uint32_t> photosInProgress_{0};
  std::atomic<std::uint32_t> inProgressLimit_{0};
  std::atomic<bool> stopping_{false};
  utility::SynchronizedQueue<QueuedPhoto> input_;
  std::vector<std::thread> threads_;
};

}  // namespace qor::lrplugin::request_handling

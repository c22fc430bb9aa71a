/*
 * Runs photo analysis on a fixed pool of threads fed from one queue, serving one named request at
 * a time. processPhotos claims the processor for a request name, then either starts a new batch or
 * appends to the running one, queueing each photo with a shared processing function and its batch
 * number. Each thread pops a photo, runs it, stores the result in the shared PhotoAnalysisStatus
 * and counts it toward the current batch. Once the finished count reaches the number of photos
 * added, the state returns to IDLE. Processing state, counts and queue bookkeeping change only
 * under stateMutex_.
 */
#include "qor/lrplugin/request_handling/MultiplePhotosProcessor.hpp"

#include <algorithm>
#include <string>

#include "ServerLog.hpp"
#include "qor/lrplugin/ServerConstants.hpp"
#include "qor/lrplugin/request_handling/ProtocolErrorCodes.hpp"
#include "qor/lrplugin/request_handling/Respond.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"

namespace qor::lrplugin::request_handling {

namespace {

constexpr char kScope[] = "MultiplePhotosProcessor";

}  // namespace

std::shared_ptr<MultiplePhotosProcessor> MultiplePhotosProcessor::getInstance(
    std::shared_ptr<std::mutex> statusMutex, std::shared_ptr<Status> status,
    std::shared_ptr<std::mutex> requestHandlerStatusMutex,
    std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
    std::shared_ptr<PhotoAnalysisStatus> photoAnalysisStatus) {
  // The weak_ptr keeps no processor alive: once every caller drops its shared_ptr the next call
  // builds a new one, and while one lives the arguments of later calls are ignored.
  static std::mutex mutex;
  static std::weak_ptr<MultiplePhotosProcessor> instance;
  std::lock_guard<std::mutex> lock(mutex);
  std::shared_ptr<MultiplePhotosProcessor> processor = instance.lock();
  if (processor == nullptr) {
    processor = std::make_shared<MultiplePhotosProcessor>(
        std::move(statusMutex), std::move(status), std::move(requestHandlerStatusMutex),
        std::move(requestHandlerStatus), std::move(photoAnalysisStatus),
        NUMBER_OF_ANALYSIS_THREADS);
    instance = processor;
  }
  return processor;
}

MultiplePhotosProcessor::MultiplePhotosProcessor(
    std::shared_ptr<std::mutex> statusMutex, std::shared_ptr<Status> status,
    std::shared_ptr<std::mutex> requestHandlerStatusMutex,
    std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
    std::shared_ptr<PhotoAnalysisStatus> photoAnalysisStatus, std::uint32_t threadCount)
    : threadCount_(std::max<std::uint32_t>(threadCount, 1)),
      queueLimit_(3 * threadCount_),
      statusMutex_(std::move(statusMutex)),
      status_(std::move(status)),
      requestHandlerStatusMutex_(std::move(requestHandlerStatusMutex)),
      requestHandlerStatus_(std::move(requestHandlerStatus)),
      photoAnalysisStatus_(std::move(photoAnalysisStatus)) {
  threads_.reserve(threadCount_);
  try {
    for (std::uint32_t i = 0; i < threadCount_; ++i) threads_.emplace_back([this] { analyse(); });
  } catch (...) {
    stopping_ = true;
    input_.wakeAll();
    for (std::thread& thread : threads_) thread.join();
    throw;
  }
}

MultiplePhotosProcessor::~MultiplePhotosProcessor() {
  // Setting the flag before waking ensures every woken thread sees it through stopping() and
  // leaves its wait, so each join returns.
  stopping_ = true;
  input_.wakeAll();
  for (std::thread& thread : threads_) thread.join();
}

bool MultiplePhotosProcessor::stopping() const {
  // A non-zero global status word stops the analysis threads as well as destruction does.
  if (stopping_.load()) return true;
  std::lock_guard<std::mutex> lock(*statusMutex_);
  return status_->status() != 0;
}

// Returns {set, wasProcessing}: IDLE is claimed by any name, PROCESSING only by the name already
// running ({false, true} for another name), and any other status refuses.
std::pair<bool, bool> MultiplePhotosProcessor::trySetLocked(ProcessingStatus status,
                                                            std::string const& requestName) {
  if (processingStatus_ == ProcessingStatus::IDLE) {
    processingStatus_ = status;
    runningRequestName_ = requestName;
    return {true, false};
  }
  if (processingStatus_ == ProcessingStatus::PROCESSING) {
    if (runningRequestName_ != requestName) return {false, true};
    processingStatus_ = status;
    return {true, true};
  }
  return {false, false};
}

std::pair<bool, bool> MultiplePhotosProcessor::trySetProcessingStatus(
    ProcessingStatus status, std::string const& requestName) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return trySetLocked(status, requestName);
}

bool MultiplePhotosProcessor::tryResetLocked(std::string const& requestName) {
  // The name must match, but the current status is not checked, so this also clears a
  // non-PROCESSING status set under the same name.
  if (runningRequestName_ != requestName) return false;
  processingStatus_ = ProcessingStatus::IDLE;
  runningRequestName_.clear();
  return true;
}

bool MultiplePhotosProcessor::tryResetProcessingStatus(std::string const& requestName) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return tryResetLocked(requestName);
}

ProcessingStatus MultiplePhotosProcessor::getProcessingStatus() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return processingStatus_;
}

std::uint32_t MultiplePhotosProcessor::getPhotoCount() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  if (processingStatus_ != ProcessingStatus::PROCESSING) return 0;
  // Counts photos still queued plus those being analysed; outside PROCESSING the count is 0 even
  // if stale photos remain.
  return static_cast<std::uint32_t>(input_.size()) + photosInProgress_.load();
}

// Under the state lock.
void MultiplePhotosProcessor::becomeIdleWhenDone() {
  // addedCount counts every photo added since the last reset, and cancelled photos are added to
  // finishedCount_, so the two meet only when nothing of the batch is left: 5 added, 2 finished
  // and 3 cancelled give 5 >= 5.
  if (processingStatus_ == ProcessingStatus::PROCESSING && finishedCount_ >= input_.addedCount()) {
    tryResetLocked(runningRequestName_);
  }
}

std::unique_ptr<BaseResponse> MultiplePhotosProcessor::processPhotos(
    std::string const& requestName, BaseRequest const& request,
    std::vector<UninitializedPhoto> const& photos, std::uint32_t inProgressLimit,
    ProcessPhoto processPhoto) {
  namespace code = protocol_error;
  bool newBatch = false;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    auto const [set, sameRequestWasRunning] =
        trySetLocked(ProcessingStatus::PROCESSING, requestName);
    if (!set) {
      detail::logError(kScope, "processPhotos", __LINE__,
                       "processPhotos for " + requestName +
                           ": Another request is currently running (" +
                           std::to_string(static_cast<std::uint32_t>(processingStatus_)) + ", ",
                       runningRequestName_ + ")");
      return errorResponse(request, code::UNEXPECTED_ERROR);
    }
    try {
      if (sameRequestWasRunning) {
        std::uint64_t const queued = input_.size() + photosInProgress_.load();
        // The same request appends only while queued, in-progress and new photos fit the limit:
        // with a limit of 12, 10 queued and 3 new give 13 and are refused, while the request stays
        // PROCESSING.
        if (queued + photos.size() > queueLimit_) {
          return errorResponse(request, code::BATCH_QUEUE_FULL);
        }
      } else {
        newBatch = true;
        // A new batch number makes photos of the old batch that are still running finish without
        // counting toward this one (see finish).
        ++batch_;
        finishedCount_ = 0;
        inProgressLimit_ = inProgressLimit;
        // Drops photos left from the previous batch and restarts the added count, so
        // finishedCount_ and addedCount start together at 0.
        input_.clear(/*resetCount=*/true);
      }
      // One shared copy of the processing function serves every photo of this call, and it stays
      // alive as long as any of them is queued.
      auto const process = std::make_shared<ProcessPhoto const>(std::move(processPhoto));
      for (UninitializedPhoto const& photo : photos) {
        input_.emplace_back(std::make_unique<QueuedPhoto>(QueuedPhoto{photo, process, batch_}));
      }
      // An empty new batch is done at once.
      becomeIdleWhenDone();
    } catch (std::exception const& e) {
      detail::logError(kScope, "processPhotos", __LINE__, "processPhotos: exception: ", e.what());
      // Only this request's claim is released; the batch number and counters keep the values set
      // above.
      tryResetLocked(requestName);
      return errorResponse(request, code::UNEXPECTED_ERROR);
    }
  }
  // Taken after the state lock is released, so the two locks are never held together here.
  if (newBatch) {
    std::lock_guard<std::mutex> lock(*requestHandlerStatusMutex_);
    auto const state = requestHandlerStatus_->consistencyCheckState();
    using State = RequestHandlerStatus::ConsistencyCheckState;
    if (state != State::NOT_RUN && state != State::FINISHED) {
      detail::logInfo(std::string(kScope) + ": abort consistency check");
      requestHandlerStatus_->setAbortConsistencyCheck(true);
    }
  }
  return respond<OkayResponse>(request);
}

void MultiplePhotosProcessor::cancelRequest(std::string const& requestName) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  if (processingStatus_ != ProcessingStatus::PROCESSING || runningRequestName_ != requestName) {
    return;
  }
  // Only queued photos are removed; photos in progress still finish and count, so idling waits for
  // them.
  finishedCount_ += input_.clear(/*resetCount=*/false);
  becomeIdleWhenDone();
}

PhotoAnalysisResult MultiplePhotosProcessor::runOne(QueuedPhoto const& queued) {
  try {
    return (*queued.process)(queued.photo);
  } catch (std::exception const& e) {
    detail::logError(kScope, "operator()", __LINE__, "exception in worker thread: ", e.what());
  } catch (...) {
    detail::logError(kScope, "operator()", __LINE__,
                     "exception in worker thread: (non standard exception)");
  }
  // Every failure becomes an UNEXPECTED_ERROR result for the photo, so the thread keeps running
  // and the photo still counts as finished.
  return PhotoAnalysisResult(queued.photo.customId(), /*registeredPartially=*/false,
                             protocol_error::UNEXPECTED_ERROR);
}

void MultiplePhotosProcessor::finish(QueuedPhoto const& queued, PhotoAnalysisResult const& result) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  --photosInProgress_;
  try {
    photoAnalysisStatus_->addPhotoAnalysisResults(result);
  } catch (std::exception const& e) {
    // Out of memory: the result is lost, but the photo still counts.
    detail::logError(kScope, "operator()", __LINE__, "exception in worker thread: ", e.what());
  }
  // A result from an earlier batch is still stored above but no longer counts toward the current
  // batch.
  if (queued.batch != batch_) return;
  ++finishedCount_;
  becomeIdleWhenDone();
}

void MultiplePhotosProcessor::analyse() {
  auto const stop = [this] { return stopping(); };
  try {
    while (std::unique_ptr<QueuedPhoto> queued =
               input_.waitAndPop(photosInProgress_, inProgressLimit_, stop)) {
      finish(*queued, runOne(*queued));
    }
  } catch (std::exception const& e) {
    // The queue's own locking failed: this thread cannot go on.
    detail::logError(kScope, "operator()", __LINE__, "exception in worker thread: ", e.what());
  }
}

}  // namespace qor::lrplugin::request_handling

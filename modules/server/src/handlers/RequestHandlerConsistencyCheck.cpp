/*
 * Removes from the engine every registered photo whose custom id is not among the photo ids the
 * client lists, and reports whether anything was deregistered. The shared check state moves to
 * READING and then, when there is work, to CORRECTING; FinishedOnExit sets FINISHED on every way
 * out. Before each deregistration, the abort flag (cleared at the start) and the server status are
 * polled, so the check can stop between photos. Each flag is read under its own mutex.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerConsistencyCheck.hpp"

#include <set>
#include <utility>
#include <vector>

#include "HandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/lrplugin/request_handling/responses/FlagResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;
using State = RequestHandlerStatus::ConsistencyCheckState;

namespace {

// Sets the check's shared state to FINISHED when the check ends, by any way
// out (an exception included), so that no later batch takes it for running
// and asks it to stop. The mutex is held only while the state changes.
class FinishedOnExit {
 public:
  FinishedOnExit(std::mutex& mutex, RequestHandlerStatus& status)
      : mutex_(mutex), status_(status) {}
  ~FinishedOnExit() {
    std::lock_guard<std::mutex> lock(mutex_);
    status_.setConsistencyCheckState(State::FINISHED);
  }
  FinishedOnExit(FinishedOnExit const&) = delete;
  FinishedOnExit& operator=(FinishedOnExit const&) = delete;

 private:
  std::mutex& mutex_;
  RequestHandlerStatus& status_;
};

}  // namespace

RequestHandlerConsistencyCheck::RequestHandlerConsistencyCheck(
    std::shared_ptr<std::mutex> statusMutex, std::shared_ptr<Status> status,
    std::shared_ptr<std::mutex> requestHandlerStatusMutex,
    std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
    std::shared_ptr<database::Database> database, ReadEnginePhotos readEnginePhotos)
    : RequestHandler(std::move(statusMutex), std::move(status),
                     std::move(requestHandlerStatusMutex), std::move(requestHandlerStatus)),
      database_(std::move(database)),
      readEnginePhotos_(std::move(readEnginePhotos)) {}

void RequestHandlerConsistencyCheck::setState(State state) {
  std::lock_guard<std::mutex> lock(*requestHandlerStatusMutex_);
  requestHandlerStatus_->setConsistencyCheckState(state);
}

// Reads the shared abort flag under the handler-status mutex.
bool RequestHandlerConsistencyCheck::aborted() const {
  std::lock_guard<std::mutex> lock(*requestHandlerStatusMutex_);
  return requestHandlerStatus_->abortConsistencyCheck();
}

// Any non-zero server status counts as stopping.
bool RequestHandlerConsistencyCheck::stopping() const {
  std::lock_guard<std::mutex> lock(*statusMutex_);
  return status_->status() != 0;
}

std::unique_ptr<BaseResponse> RequestHandlerConsistencyCheck::handleRequest(
    ConsistencyCheckRequest const& request) {
  checkInitialized();
  {
    // A batch that stopped an earlier check must not stop this one.
    std::lock_guard<std::mutex> lock(*requestHandlerStatusMutex_);
    requestHandlerStatus_->setConsistencyCheckState(State::READING);
    requestHandlerStatus_->setAbortConsistencyCheck(false);
  }
  // Declared after the state is set to READING, so its destructor sets FINISHED after every return
  // below.
  FinishedOnExit const finished(*requestHandlerStatusMutex_, *requestHandlerStatus_);
  auto const images = readEnginePhotos_(api::GetImagesData(
      /*quantity=*/0, /*getThumbnail=*/false, /*getCustomId=*/true, /*randomize=*/true, {}));
  if (images->status.statusCode != 0) {
    return common_requests::createErrorResponse(images->status, request, getName(),
                                                texts::kApiGetImages);
  }
  // An aborted check is logged and answered with a flag saying whether photos may already be
  // deregistered: false before correcting starts, true once it has begun.
  auto const abort = [&](bool answer) {
    detail::logInfo(getName() + std::string(texts::kAbortCorrection));
    return respond<FlagResponse>(request, answer);
  };
  if (aborted()) return abort(/*answer=*/false);

  // Example: the engine holds the custom ids of photos 1, 2 and 3 and the request lists 1 and 3,
  // so only the custom id of 2 is deregistered and the answer is true.
  std::set<unsigned long long> listed;
  for (int photoId : request.photoIds()) listed.insert(customIdOf(photoId));
  std::vector<unsigned long long> toDeregister;
  for (auto const& [fileUri, customId] : images->customIds) {
    if (listed.count(customId) == 0) toDeregister.push_back(customId);
  }
  // With nothing to remove, the answer is false and the state never reaches CORRECTING.
  if (toDeregister.empty()) {
    detail::logInfo(getName() +
                    texts::nothingToDo(images->customIds.size(), request.photoIds().size()));
    return respond<FlagResponse>(request, /*flag=*/false);
  }
  detail::logInfo(getName() + texts::inconsistency(toDeregister.size(), images->customIds.size()));
  setState(State::CORRECTING);
  // Deregisters one photo per call, so a stop or abort takes effect between photos. The first
  // non-zero code ends the check with an error response; photos already removed stay removed, and
  // the rest stay registered.
  for (unsigned long long const customId : toDeregister) {
    if (stopping() || aborted()) return abort(/*answer=*/true);
    std::uint32_t const code = common_requests::deregisterPhotos({customId}, *database_);
    if (code != 0) return errorResponse(request, code);
  }
  detail::logInfo(getName() + std::string(texts::kCheckDone));
  return respond<FlagResponse>(request, /*flag=*/true);
}

}  // namespace qor::lrplugin::request_handling::request_handler

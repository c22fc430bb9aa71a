/*
 * Handles a cancel-initialization request by invoking a callback given at construction and
 * answering okay; the shared photo analysis status kept by the handler is not read here.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerCancelInitialization.hpp"

#include <utility>

#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Passes the status objects and their mutexes on to the base handler; the cancel callback is
// stored by move and may be empty.
RequestHandlerCancelInitialization::RequestHandlerCancelInitialization(
    std::shared_ptr<std::mutex> statusMutex, std::shared_ptr<Status> status,
    std::shared_ptr<std::mutex> requestHandlerStatusMutex,
    std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
    std::shared_ptr<PhotoAnalysisStatus> photoAnalysisStatus,
    std::function<void()> cancelInitialization)
    : RequestHandler(std::move(statusMutex), std::move(status),
                     std::move(requestHandlerStatusMutex), std::move(requestHandlerStatus)),
      photoAnalysisStatus_(std::move(photoAnalysisStatus)),
      cancelInitialization_(std::move(cancelInitialization)) {}

std::unique_ptr<BaseResponse> RequestHandlerCancelInitialization::handleRequest(
    CancelInitializationRequest const& request) {
  // The callback's presence goes into the initialization check before the call below; invoking an
  // empty std::function would throw std::bad_function_call.
  checkInitialized(static_cast<bool>(cancelInitialization_));
  cancelInitialization_();
  return respond<OkayResponse>(request);
}

}  // namespace qor::lrplugin::request_handling::request_handler

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/PhotoAnalysisStatus.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/CancelInitializationRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Runs the workers' cancellation of photo batches (queued registration,
// update and completion requests are removed and answered at once, their
// running batch drops its unstarted photos) and answers OkayResponse.
// Refuses to run before initialize() or without a callback.
class RequestHandlerCancelInitialization final
    : public RequestHandler<CancelInitializationRequest> {
 public:
  RequestHandlerCancelInitialization(std::shared_ptr<std::mutex> statusMutex,
                                     std::shared_ptr<Status> status,
                                     std::shared_ptr<std::mutex> requestHandlerStatusMutex,
                                     std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
                                     std::shared_ptr<PhotoAnalysisStatus> photoAnalysisStatus,
                                     std::function<void()> cancelInitialization);

  using RequestHandler::handleRequest;
  std::string getName() const override { return "RequestHandlerCancelInitialization"; }
  std::unique_ptr<BaseResponse> handleRequest(CancelInitializationRequest const& request) override;

 private:
  // Kept, not used.
  std::shared_ptr<PhotoAnalysisStatus> photoAnalysisStatus_;
  std::function<void()> cancelInitialization_;
};

}  // namespace qor::lrplugin::request_handling::request_handler

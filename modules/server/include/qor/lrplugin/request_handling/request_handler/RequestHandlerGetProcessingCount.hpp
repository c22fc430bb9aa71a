#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/BatchRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetProcessingCountRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Answers the photos still in flight: those of the running batch queued or
// in analysis, plus the results not fetched yet. Runs also before
// initialize(). It submits nothing, so it has no batch of its own to cancel.
class RequestHandlerGetProcessingCount final
    : public BatchRequestHandler<GetProcessingCountRequest> {
 public:
  RequestHandlerGetProcessingCount(std::shared_ptr<std::mutex> statusMutex,
                                   std::shared_ptr<Status> status,
                                   std::shared_ptr<std::mutex> requestHandlerStatusMutex,
                                   std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
                                   std::shared_ptr<PhotoAnalysisStatus> photoAnalysisStatus);

  using RequestHandler::handleRequest;
  std::string getName() const override { return "RequestHandlerGetProcessingCount"; }
  std::unique_ptr<BaseResponse> handleRequest(GetProcessingCountRequest const& request) override;
  void cancelRequest() override {}

 private:
  std::shared_ptr<PhotoAnalysisStatus> photoAnalysisStatus_;
};

}  // namespace qor::lrplugin::request_handling::request_handler

/*
 * Declares the handler that reads the shared photo-analysis store: besides the four status
 * parameters the handlers share, it keeps one PhotoAnalysisStatus pointer of its own.
 */
#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/PhotoAnalysisStatus.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetPhotoAnalysisResultsRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Hands over, oldest first, the batch results gathered so far and empties
// the store. Runs also before initialize().
class RequestHandlerGetPhotoAnalysisResults final
    : public RequestHandler<GetPhotoAnalysisResultsRequest> {
 public:
  // Takes shared pointers, so the handler shares one analysis store with every other holder of the
  // same PhotoAnalysisStatus.
  RequestHandlerGetPhotoAnalysisResults(std::shared_ptr<std::mutex> statusMutex,
                                        std::shared_ptr<Status> status,
                                        std::shared_ptr<std::mutex> requestHandlerStatusMutex,
                                        std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
                                        std::shared_ptr<PhotoAnalysisStatus> photoAnalysisStatus);

  using RequestHandler::handleRequest;
  std::string getName() const override { return "RequestHandlerGetPhotoAnalysisResults"; }
  // Overrides the typed entry point; the using declaration above keeps the base's other
  // handleRequest overloads visible, since this override would otherwise hide them.
  std::unique_ptr<BaseResponse> handleRequest(
      GetPhotoAnalysisResultsRequest const& request) override;

 private:
  // Shared, not owned alone; emptying it here empties it for every other holder too.
  std::shared_ptr<PhotoAnalysisStatus> photoAnalysisStatus_;
};

}  // namespace qor::lrplugin::request_handling::request_handler

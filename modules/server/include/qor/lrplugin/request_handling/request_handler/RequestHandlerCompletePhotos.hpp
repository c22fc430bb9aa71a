#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/BatchRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/CompletePhotosRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Has registered photos analysed by the plug-ins that have no results for
// them yet, through the batch processor. Runs also before initialize().
class RequestHandlerCompletePhotos final : public BatchRequestHandler<CompletePhotosRequest> {
 public:
  static constexpr char MULTIPLE_PHOTOS_PROCESSOR_CLIENT_ID[] = "RequestHandlerCompletePhotos";

  using BatchRequestHandler::BatchRequestHandler;
  using RequestHandler::handleRequest;
  std::string getName() const override { return MULTIPLE_PHOTOS_PROCESSOR_CLIENT_ID; }
  std::unique_ptr<BaseResponse> handleRequest(CompletePhotosRequest const& request) override;

  // Runs on an analysis thread.
  static PhotoAnalysisResult processPhoto(UninitializedPhoto const& photo);
};

}  // namespace qor::lrplugin::request_handling::request_handler

#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetErrorPhotosRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Answers the photos whose loading failed with the engine's error code
// (1 to 3; any other code as 0). Refuses to run before initialize().
class RequestHandlerGetErrorPhotos final : public RequestHandler<GetErrorPhotosRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerGetErrorPhotos"; }
  std::unique_ptr<BaseResponse> handleRequest(GetErrorPhotosRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetPhotosFaceRegionsRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Answers the frontal faces of the listed photos, by ascending custom id,
// without focus information; any standard exception becomes ErrorResponse 1.
// Refuses to run before initialize().
class RequestHandlerGetPhotosFaceRegions final
    : public RequestHandler<GetPhotosFaceRegionsRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerGetPhotosFaceRegions"; }
  std::unique_ptr<BaseResponse> handleRequest(GetPhotosFaceRegionsRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

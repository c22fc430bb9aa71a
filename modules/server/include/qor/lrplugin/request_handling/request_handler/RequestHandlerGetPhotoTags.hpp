#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetPhotoTagsRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Answers the annotations of one photo, each name once with the confidence
// of its first occurrence. Runs also before initialize().
class RequestHandlerGetPhotoTags final : public RequestHandler<GetPhotoTagsRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerGetPhotoTags"; }
  std::unique_ptr<BaseResponse> handleRequest(GetPhotoTagsRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

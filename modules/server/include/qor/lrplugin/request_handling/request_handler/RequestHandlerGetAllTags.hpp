#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetAllTagsRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Answers every annotation the engine holds with the number of photos
// carrying it. Refuses to run before initialize().
class RequestHandlerGetAllTags final : public RequestHandler<GetAllTagsRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerGetAllTags"; }
  std::unique_ptr<BaseResponse> handleRequest(GetAllTagsRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

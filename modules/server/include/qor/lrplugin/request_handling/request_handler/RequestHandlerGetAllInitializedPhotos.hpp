#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetAllInitializedPhotosRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Answers the ids of every registered photo in file-URI order, and those
// analysed before the engine recorded the status a second time. Refuses to
// run before initialize().
class RequestHandlerGetAllInitializedPhotos final
    : public RequestHandler<GetAllInitializedPhotosRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerGetAllInitializedPhotos"; }
  std::unique_ptr<BaseResponse> handleRequest(
      GetAllInitializedPhotosRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

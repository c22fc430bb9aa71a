#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/BringToFrontRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Asks the desktop to bring the host application to the front; a failure
// is logged and still answered OkayResponse, an exception ErrorResponse 1.
// Refuses to run before initialize().
class RequestHandlerBringToFront final : public RequestHandler<BringToFrontRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerBringToFront"; }
  std::unique_ptr<BaseResponse> handleRequest(BringToFrontRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/ShutdownRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Answers OkayResponse at once and, about 100 ms later on a detached
// thread, sets the status word to 2, which ends the server. Runs also before
// initialize().
class RequestHandlerShutdown final : public RequestHandler<ShutdownRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerShutdown"; }
  std::unique_ptr<BaseResponse> handleRequest(ShutdownRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/AddUpdateStepRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Records one update step in the engine (once, however often it is added)
// and answers OkayResponse. Runs also before initialize().
class RequestHandlerAddUpdateStep final : public RequestHandler<AddUpdateStepRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerAddUpdateStep"; }
  std::unique_ptr<BaseResponse> handleRequest(AddUpdateStepRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

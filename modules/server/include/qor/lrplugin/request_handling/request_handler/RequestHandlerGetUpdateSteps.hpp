#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetUpdateStepsRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Answers UpdateStepsResponse with the update steps the engine recorded,
// in its order. Runs also before initialize().
class RequestHandlerGetUpdateSteps final : public RequestHandler<GetUpdateStepsRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerGetUpdateSteps"; }
  std::unique_ptr<BaseResponse> handleRequest(GetUpdateStepsRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

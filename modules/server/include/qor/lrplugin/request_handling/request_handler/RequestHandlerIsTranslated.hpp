#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/IsTranslatedRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Answers FlagResponse with the translated flag decided at start-up (false on this
// system: nothing runs translated here). Refuses to run before initialize().
class RequestHandlerIsTranslated final : public RequestHandler<IsTranslatedRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerIsTranslated"; }
  std::unique_ptr<BaseResponse> handleRequest(IsTranslatedRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

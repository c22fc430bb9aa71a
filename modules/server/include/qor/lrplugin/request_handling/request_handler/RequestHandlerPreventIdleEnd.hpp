#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/PreventIdleEndRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Releases the keep-awake assertion when this server holds it; always
// OkayResponse. Runs wholly under the handler-status mutex. Refuses to run
// before initialize().
class RequestHandlerPreventIdleEnd final : public RequestHandler<PreventIdleEndRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerPreventIdleEnd"; }
  std::unique_ptr<BaseResponse> handleRequest(PreventIdleEndRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

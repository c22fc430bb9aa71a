#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/PreventIdleBeginRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Takes the keep-awake assertion unless this server holds it already;
// always OkayResponse. Runs wholly under the handler-status mutex. Refuses
// to run before initialize().
class RequestHandlerPreventIdleBegin final : public RequestHandler<PreventIdleBeginRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerPreventIdleBegin"; }
  std::unique_ptr<BaseResponse> handleRequest(PreventIdleBeginRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

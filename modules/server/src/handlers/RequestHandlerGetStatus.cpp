/*
 * Answers a status request with a StatusResponse built from the request and the value zero, once
 * the handler's initialization check has run.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetStatus.hpp"

#include "qor/lrplugin/request_handling/responses/StatusResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

std::unique_ptr<BaseResponse> RequestHandlerGetStatus::handleRequest(
    GetStatusRequest const& request) {
  checkInitialized();
  return respond<StatusResponse>(request, 0u);
}

}  // namespace qor::lrplugin::request_handling::request_handler

/*
 * Answers a request for update steps by asking the engine API for them and returning its list in
 * an UpdateStepsResponse. An exception from the call is logged with its message and answered as an
 * unexpected error. A nonzero engine status code is turned into an error response by the shared
 * helper.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetUpdateSteps.hpp"

#include <exception>

#include "HandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/responses/UpdateStepsResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

std::unique_ptr<BaseResponse> RequestHandlerGetUpdateSteps::handleRequest(
    GetUpdateStepsRequest const& request) {
  std::unique_ptr<api::UpdateStepsResult> result;
  try {
    result = api::getUpdateSteps();
  } catch (std::exception const& error) {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kUpdateStepsException,
                     error.what());
    return errorResponse(request, protocol_error::UNEXPECTED_ERROR);
  }
  // This line is reached only when the engine call returned without throwing, so result was
  // assigned by it.
  if (result->status.statusCode != 0) {
    return common_requests::createErrorResponse(result->status, request, getName(),
                                                texts::kApiGetUpdateSteps);
  }
  return respond<UpdateStepsResponse>(request, result->updateSteps);
}

}  // namespace qor::lrplugin::request_handling::request_handler

/*
 * Records an update step in the engine. The handler logs the step in quotes behind its class name
 * and passes it to api::addUpdateStep. It answers OkayResponse on status 0, or otherwise an error
 * response translated from the result that names kApiAddUpdateStep.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerAddUpdateStep.hpp"

#include "HandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

std::unique_ptr<BaseResponse> RequestHandlerAddUpdateStep::handleRequest(
    AddUpdateStepRequest const& request) {
  detail::logInfo(getName() + std::string(texts::kAddUpdateStep) + "\"" + request.updateStep() +
                  "\"");
  auto const result = api::addUpdateStep(api::AddUpdateStepData(request.updateStep()));
  if (result->statusCode != 0) {
    return common_requests::createErrorResponse(*result, request, getName(),
                                                texts::kApiAddUpdateStep);
  }
  return respond<OkayResponse>(request);
}

}  // namespace qor::lrplugin::request_handling::request_handler

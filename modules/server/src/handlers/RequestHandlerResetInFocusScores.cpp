/*
 * Resets focus scores by removing the focus-check tagger plugin through the engine API, named in
 * the fourth list of the removal data. A nonzero status goes to the shared error helper. An
 * exception is logged with the plugin name and answered as an unexpected error.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerResetInFocusScores.hpp"

#include <exception>

#include "HandlerTexts.hpp"
#include "PluginNames.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

std::unique_ptr<BaseResponse> RequestHandlerResetInFocusScores::handleRequest(
    ResetInFocusScoresRequest const& request) {
  checkInitialized();
  // The engine call and the status check both sit inside the try, so an exception from either one
  // is caught below.
  try {
    auto const result = api::removePlugins(
        api::RemovePluginsData({}, {}, {}, {std::string(plugin_names::kFocusCheckTagger)}));
    if (result->statusCode != 0) {
      return common_requests::createErrorResponse(*result, request, getName(),
                                                  texts::kApiRemovePlugins);
    }
  } catch (std::exception const& error) {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kRemovePluginsException,
                     "\"" + std::string(plugin_names::kFocusCheckTagger) + "\": " + error.what());
    return errorResponse(request, protocol_error::UNEXPECTED_ERROR);
  }
  return respond<OkayResponse>(request);
}

}  // namespace qor::lrplugin::request_handling::request_handler

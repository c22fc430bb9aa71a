/*
 * Calls the system utility that brings the application to the foreground and answers okay whether
 * or not the utility reports success; only an exception thrown on the way becomes an
 * unexpected-error response.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerBringToFront.hpp"

#include <exception>

#include "HandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"
#include "qor/lrplugin/utility/SystemUtility.hpp"

namespace qor::lrplugin::request_handling::request_handler {

std::unique_ptr<BaseResponse> RequestHandlerBringToFront::handleRequest(
    BringToFrontRequest const& request) {
  checkInitialized();
  try {
    auto const [success, message] = utility::system_utility::bringLightroomToForeground();
    // A reported failure is only logged with its message, and the request still gets the okay
    // response below.
    if (!success) detail::logInfo(getName() + std::string(texts::kFrontFailed) + message);
  } catch (std::exception const& error) {
    detail::logInfo(getName() + std::string(texts::kFrontException) + error.what());
    return errorResponse(request, protocol_error::UNEXPECTED_ERROR);
  }
  return respond<OkayResponse>(request);
}

}  // namespace qor::lrplugin::request_handling::request_handler

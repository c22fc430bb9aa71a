/*
 * Ends the sleep prevention recorded in the shared handler status and clears its flag. When none
 * is active it does nothing, and either way it answers with an OkayResponse.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerPreventIdleEnd.hpp"

#include "HandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"
#include "qor/lrplugin/utility/SystemUtility.hpp"

namespace qor::lrplugin::request_handling::request_handler {

std::unique_ptr<BaseResponse> RequestHandlerPreventIdleEnd::handleRequest(
    PreventIdleEndRequest const& request) {
  checkInitialized();
  std::lock_guard<std::mutex> lock(*requestHandlerStatusMutex_);
  if (requestHandlerStatus_->preventIdle()) {
    unsigned int const assertionId = requestHandlerStatus_->preventIdleAssertionId();
    // The result of endPreventSleep is not checked, so the flag is cleared whatever the call does.
    utility::system_utility::endPreventSleep(assertionId);
    detail::logInfo(getName() + std::string(texts::kEndPreventSleep));
    requestHandlerStatus_->setPreventIdle(false);
  }
  return respond<OkayResponse>(request);
}

}  // namespace qor::lrplugin::request_handling::request_handler

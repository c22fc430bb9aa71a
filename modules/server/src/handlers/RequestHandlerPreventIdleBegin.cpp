/*
 * Starts the system sleep prevention once and records it in the shared handler status. While it is
 * active, further begin requests do nothing.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerPreventIdleBegin.hpp"

#include "HandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"
#include "qor/lrplugin/utility/SystemUtility.hpp"

namespace qor::lrplugin::request_handling::request_handler {

std::unique_ptr<BaseResponse> RequestHandlerPreventIdleBegin::handleRequest(
    PreventIdleBeginRequest const& request) {
  checkInitialized();
  // The lock is held across the check, the system call and the updates, so two concurrent begin
  // requests cannot both start it.
  std::lock_guard<std::mutex> lock(*requestHandlerStatusMutex_);
  if (!requestHandlerStatus_->preventIdle()) {
    unsigned int assertionId = requestHandlerStatus_->preventIdleAssertionId();
    // The id is written back after the call, and the flag is set only on success. A failed attempt
    // is logged, still answered as okay, and can be retried by the next request.
    if (utility::system_utility::beginPreventSleep(assertionId)) {
      requestHandlerStatus_->setPreventIdleAssertionId(assertionId);
      detail::logInfo(getName() + std::string(texts::kBeginPreventSleep));
      requestHandlerStatus_->setPreventIdle(true);
    } else {
      detail::logError(getName().c_str(), "handleRequest", __LINE__,
                       texts::kBeginPreventSleepFailed);
    }
  }
  return respond<OkayResponse>(request);
}

}  // namespace qor::lrplugin::request_handling::request_handler

/*
 * Reports whether the shared handler status is marked as translated, answering with a FlagResponse
 * after the initialization check.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerIsTranslated.hpp"

#include "qor/lrplugin/request_handling/responses/FlagResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

std::unique_ptr<BaseResponse> RequestHandlerIsTranslated::handleRequest(
    IsTranslatedRequest const& request) {
  checkInitialized();
  bool translated = false;
  {
    // The flag is read under the shared status mutex, and the lock is released before the response
    // is built.
    std::lock_guard<std::mutex> lock(*requestHandlerStatusMutex_);
    translated = requestHandlerStatus_->isTranslated();
  }
  return respond<FlagResponse>(request, translated);
}

}  // namespace qor::lrplugin::request_handling::request_handler

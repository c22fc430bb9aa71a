/*
 * Asks the engine API to optimize its database and logs the start, the outcome and any failure
 * code. A nonzero status becomes an error response through the shared helper; otherwise the
 * request gets an OkayResponse.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerOptimizeDatabase.hpp"

#include "SearchHandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

std::unique_ptr<BaseResponse> RequestHandlerOptimizeDatabase::handleRequest(
    OptimizeDatabaseRequest const& request) {
  checkInitialized();
  detail::logInfo(getName() + std::string(texts::kOptimize));
  auto const optimized = api::optimizeDatabase();
  if (optimized->statusCode != 0) {
    // The code is cast to a signed 32-bit value before formatting, so the log shows it as a signed
    // number.
    detail::logInfo(getName() + std::string(texts::kOptimizeFailed) +
                    std::to_string(static_cast<std::int32_t>(optimized->statusCode)));
    return common_requests::createErrorResponse(*optimized, request, getName(),
                                                texts::kApiOptimizeDatabase);
  }
  detail::logInfo(getName() + std::string(texts::kOptimizeDone));
  return respond<OkayResponse>(request);
}

}  // namespace qor::lrplugin::request_handling::request_handler

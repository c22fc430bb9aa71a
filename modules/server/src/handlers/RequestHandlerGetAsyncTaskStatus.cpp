/*
 * Reports the state of an engine async task and its progress as a whole percentage. Engine states
 * above CANCELED are rejected with an exception.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetAsyncTaskStatus.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "SearchHandlerTexts.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/lrplugin/request_handling/responses/AsyncTaskStatusResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

// Converts progress to a percent rounded down and clamped to 0..100; for example 1 of 3 gives 33,
// 5 of 4 gives 100, and a maximum of 0 gives 0 without dividing.
std::uint8_t progressPercent(float current, float maximum) {
  if (maximum == 0.0F) return 0;
  float const percent = std::floor(current / maximum * 100.0F);
  return static_cast<std::uint8_t>(std::clamp(percent, 0.0F, 100.0F));
}

std::unique_ptr<BaseResponse> RequestHandlerGetAsyncTaskStatus::handleRequest(
    GetAsyncTaskStatusRequest const& request) {
  checkInitialized();
  auto const state = api::getAsyncTaskStatus(api::GetAsyncTaskStatusData(request.taskId()));
  if (state->status.statusCode != 0) {
    return loggedEngineError(request, state->status, getName(), texts::kInTaskStatus,
                             texts::kApiGetTaskStatus);
  }
  // The engine's numeric state is passed through as an AsyncTaskStatus, so the two enums must
  // agree on every value up to CANCELED.
  auto const value = static_cast<std::uint32_t>(state->taskStatus);
  // A state beyond CANCELED has no protocol equivalent and throws with the number in the message.
  if (value > static_cast<std::uint32_t>(AsyncTaskStatus::CANCELED)) {
    throw std::runtime_error(std::string(texts::kUnknownTaskStatus) + std::to_string(value));
  }
  // progress holds the current and the maximum value as a pair.
  auto const [current, maximum] = state->progress;
  return respond<AsyncTaskStatusResponse>(request, static_cast<AsyncTaskStatus>(value),
                                          progressPercent(current, maximum));
}

}  // namespace qor::lrplugin::request_handling::request_handler

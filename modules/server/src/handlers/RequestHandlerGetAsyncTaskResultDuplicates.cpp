/*
 * Fetches the result of a duplicate job started by the find or filter handler, picking the engine
 * call from the request's result kind. It turns the engine clusters into lists of photo ids and
 * each per-image error into a protocol error code. Both go back in one response.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetAsyncTaskResultDuplicates.hpp"

#include <stdexcept>

#include "SearchHandlerTexts.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/lrplugin/request_handling/responses/ClusterPhotosSimpleResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

namespace {

// Result kind 1 reads a find-duplicates task and kind 2 a filter-by-hash task; any other value
// throws.
constexpr std::uint8_t _searchTask = 1;
constexpr std::uint8_t _filterTask = 2;

}  // namespace

std::unique_ptr<BaseResponse> RequestHandlerGetAsyncTaskResultDuplicates::handleRequest(
    GetAsyncTaskResultDuplicatesRequest const& request) {
  checkInitialized();
  api::GetAsyncTaskResultData const task(request.taskId());
  std::unique_ptr<api::DuplicateImagesResult> result;
  if (request.resultKind() == _searchTask) {
    result = api::getAsyncTaskResultFindDuplicateImages(task);
  } else if (request.resultKind() == _filterTask) {
    result = api::getAsyncTaskResultFilterDuplicateImagesByFileHashes(task);
  } else {
    // An unknown kind throws instead of producing an error response.
    throw std::runtime_error(std::string(texts::kUnknownResultKind));
  }
  // A failed task lookup is logged and answered by loggedEngineError.
  if (result->status.statusCode != 0) {
    return loggedEngineError(request, result->status, getName(), texts::kInTaskResult,
                             texts::kApiGetTaskResult);
  }
  std::vector<std::vector<int>> clusters;
  for (auto const& group : result->duplicateClusters) {
    // Each engine cluster becomes one id list in the same order; the similarity and
    // source/destination flags are dropped.
    std::vector<int>& ids = clusters.emplace_back();
    for (auto const& [customId, similarity, fromSource, fromDestination] : group) {
      ids.push_back(static_cast<int>(customId));
    }
  }
  std::vector<ClusterPhotosError> errors;
  for (auto const& [customId, status] : result->imageErrors) {
    // Each failing image keeps its custom id, and its engine status is translated to a protocol
    // code.
    errors.emplace_back(static_cast<int>(customId),
                        common_requests::translateStatusCodeToErrorResponseCode(
                            status, getName(), texts::kTaskResultOperation));
  }
  return respond<ClusterPhotosSimpleResponse>(request, clusters, errors);
}

}  // namespace qor::lrplugin::request_handling::request_handler

/*
 * Starts an asynchronous duplicate search that refines the request's photo groups by comparing
 * thumbnails with a structural similarity measure. The groups and thumbnail paths must have
 * matching shapes, and the threshold picks the largest dissimilarity allowed within a group.
 * Either problem is logged and answered as a bad request. The engine task's id goes back through
 * taskIdResponse.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerRefineDuplicates.hpp"

#include <unordered_map>

#include "SearchHandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

namespace {

// Largest structural dissimilarity of two thumbnails of one group.
std::unordered_map<DuplicatesThreshold, float> const _ssimDistanceLimits = {
    {DuplicatesThreshold::EXACT, 0.00008F},   {DuplicatesThreshold::VERY_STRICT, 0.00008F},
    {DuplicatesThreshold::STRICT, 0.000105F}, {DuplicatesThreshold::MEDIUM, 0.00013F},
    {DuplicatesThreshold::LOOSE, 0.00028F},   {DuplicatesThreshold::VERY_LOOSE, 0.00053F}};

}  // namespace

std::unique_ptr<BaseResponse> RequestHandlerRefineDuplicates::handleRequest(
    RefineDuplicatesRequest const& request) {
  checkInitialized();
  std::string const mismatch = groupShapeMismatch(request.searchPhotos(), request.thumbnailPaths(),
                                                  std::string(texts::kThumbnailPaths));
  if (!mismatch.empty()) {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, mismatch);
    return errorResponse(request, protocol_error::BAD_REQUEST);
  }
  // EXACT and VERY_STRICT share one limit. A threshold value missing from the table is refused
  // here rather than given a default limit.
  auto const limit = _ssimDistanceLimits.find(request.threshold());
  if (limit == _ssimDistanceLimits.end()) {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kUnknownThreshold,
                     std::to_string(static_cast<unsigned>(request.threshold())));
    return errorResponse(request, protocol_error::BAD_REQUEST);
  }
  // engineGroups turns the groups and paths into the clusters and file URIs the engine call takes.
  // DUPLICATE_SEARCH_THREAD_COUNT is passed as the search's thread count.
  auto const groups = engineGroups(request.searchPhotos(), request.thumbnailPaths());
  auto const started = api::findDuplicateImagesAsync(api::RefineDuplicatesWithSsimData(
      groups.clusters, limit->second, groups.fileUris, DUPLICATE_SEARCH_THREAD_COUNT));
  return taskIdResponse(request, *started, getName(), texts::kInFindDuplicates,
                        texts::kApiFindDuplicatesAsync);
}

}  // namespace qor::lrplugin::request_handling::request_handler

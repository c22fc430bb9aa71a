/*
 * Validates a find-duplicates request and starts one of four asynchronous engine searches, chosen
 * by the accurate-algorithm flag and by whether source photos were sent, then answers with the
 * task id. The fast method compares leading bits of color-histogram codes, and the accurate method
 * compares scene-embedding descriptors within a per-threshold bit distance. Without source photos
 * the search photos are compared among themselves. The task's outcome is later read by the async
 * task result handler using the search result kind.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerFindDuplicates.hpp"

#include <unordered_map>

#include "PluginNames.hpp"
#include "SearchHandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

namespace {

// Bits of difference allowed between the codes of the accurate method.
std::unordered_map<DuplicatesThreshold, unsigned int> const _bitcodeDistanceLimits = {
    {DuplicatesThreshold::EXACT, 0},   {DuplicatesThreshold::VERY_STRICT, 25},
    {DuplicatesThreshold::STRICT, 25}, {DuplicatesThreshold::MEDIUM, 25},
    {DuplicatesThreshold::LOOSE, 25},  {DuplicatesThreshold::VERY_LOOSE, 25}};

// Leading code bits the fast method compares: all of them for exact copies.
constexpr unsigned int _exactBits = 0;
// Every non-exact threshold uses the same 18 bits in the fast method, so on that path VERY_STRICT
// and VERY_LOOSE behave alike.
constexpr unsigned int _nearBits = 18;

}  // namespace

std::unique_ptr<BaseResponse> RequestHandlerFindDuplicates::handleRequest(
    FindDuplicatesRequest const& request) {
  checkInitialized();
  auto const& search = request.searchPhotos();
  auto const& source = request.sourceSearchPhotos();
  // Timestamps are optional, but when sent there must be one per photo across both lists; for
  // example 3 search and 2 source photos need exactly 5.
  if (!request.timestamps().empty() &&
      request.timestamps().size() != search.size() + source.size()) {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kTimestampsMismatch);
    return errorResponse(request, protocol_error::BAD_REQUEST);
  }
  // The threshold is checked against the map even on the fast path, where the distance value
  // itself is not used.
  auto const limit = _bitcodeDistanceLimits.find(request.threshold());
  if (limit == _bitcodeDistanceLimits.end()) {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kUnknownThreshold,
                     std::to_string(static_cast<unsigned>(request.threshold())));
    return errorResponse(request, protocol_error::BAD_REQUEST);
  }
  bool const exact = request.threshold() == DuplicatesThreshold::EXACT;
  // EXACT is only allowed with the fast method, so the accurate branch never receives the 0 limit.
  if (exact && request.useAccurateAlgorithm()) {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kExactNotAccurate);
    return errorResponse(request, protocol_error::BAD_REQUEST);
  }
  auto const times = captureTimes(search, source, request.timestamps(), /*keepZero=*/false);
  auto const searchIds = customIdsOf(search);
  auto const sourceIds = customIdsOf(source);
  // Both methods use the same fixed worker thread count.
  unsigned int const threads = DUPLICATE_SEARCH_THREAD_COUNT;
  std::unique_ptr<api::AsyncTaskIdResult> started;
  if (!request.useAccurateAlgorithm()) {
    // EXACT compares all code bits (0) and any other threshold compares 18.
    unsigned int const bits = exact ? _exactBits : _nearBits;
    // When source photos are sent, the source ids go before the search ids in the data
    // constructor.
    started = api::findDuplicateImagesAsync(
        source.empty() ? api::FindDuplicateImagesFastWithBitcodesData(
                             std::string(plugin_names::kColorHistogramExtractor), bits, searchIds,
                             times, threads)
                       : api::FindDuplicateImagesFastWithBitcodesData(
                             std::string(plugin_names::kColorHistogramExtractor), bits, sourceIds,
                             searchIds, times, threads));
  } else {
    // The distance limit comes from the threshold map; for example LOOSE gives 25 bits of allowed
    // difference.
    started = api::findDuplicateImagesAsync(
        source.empty() ? api::FindDuplicateImagesWithDescriptorsData(
                             std::string(plugin_names::kSceneEmbeddingExtractor), limit->second,
                             searchIds, times, threads)
                       : api::FindDuplicateImagesWithDescriptorsData(
                             std::string(plugin_names::kSceneEmbeddingExtractor), limit->second,
                             sourceIds, searchIds, times, threads));
  }
  // taskIdResponse builds the reply from the started task, with the texts used for reporting
  // failures.
  return taskIdResponse(request, *started, getName(), texts::kInFindDuplicates,
                        texts::kApiFindDuplicatesAsync);
}

}  // namespace qor::lrplugin::request_handling::request_handler

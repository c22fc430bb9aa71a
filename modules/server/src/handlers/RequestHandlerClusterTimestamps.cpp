/*
 * Groups photos by capture time with the engine's timestamp clustering and answers with the
 * clusters worth showing. The request must carry exactly one timestamp for each search photo and
 * each source photo. captureTimes pairs the timestamps with the photos, the engine clusters them
 * by the request's threshold, and keptTimestampClusters filters what the engine returns.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerClusterTimestamps.hpp"

#include <unordered_set>

#include "SearchHandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/lrplugin/request_handling/responses/ClusterPhotosSimpleResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

// Turns the engine's custom ids back into int ids and drops every cluster with fewer than two
// photos. When source photos are given, a cluster is kept only if it holds at least one search
// photo and at least one source photo. Example: with search {1,2} and source {7}, the cluster
// {1,2} is dropped and {2,7} is kept; with no source photos, both are kept.
std::vector<std::vector<int>> keptTimestampClusters(
    std::vector<std::vector<unsigned long long>> const& clusters,
    std::vector<int> const& searchPhotos, std::vector<int> const& sourcePhotos) {
  std::unordered_set<int> const search(searchPhotos.begin(), searchPhotos.end());
  std::unordered_set<int> const source(sourcePhotos.begin(), sourcePhotos.end());
  std::vector<std::vector<int>> kept;
  for (auto const& cluster : clusters) {
    if (cluster.size() < 2) continue;
    std::vector<int> ids;
    bool fromSearch = false;
    bool fromSource = false;
    for (unsigned long long const customId : cluster) {
      int const id = static_cast<int>(customId);
      fromSearch = fromSearch || search.count(id) != 0;
      fromSource = fromSource || source.count(id) != 0;
      ids.push_back(id);
    }
    if (!source.empty() && !(fromSearch && fromSource)) continue;
    kept.push_back(std::move(ids));
  }
  return kept;
}

std::unique_ptr<BaseResponse> RequestHandlerClusterTimestamps::handleRequest(
    ClusterTimestampsRequest const& request) {
  checkInitialized();
  auto const& search = request.searchPhotos();
  auto const& source = request.sourceSearchPhotos();
  // Rejected before the engine is called, because a count mismatch would pair timestamps with the
  // wrong photos.
  if (request.timestamps().size() != search.size() + source.size()) {
    detail::logError(getName().c_str(), "handleRequest", __LINE__,
                     texts::kClusterTimestampsMismatch);
    return errorResponse(request, protocol_error::BAD_REQUEST);
  }
  auto const times = captureTimes(search, source, request.timestamps(), /*keepZero=*/true);
  auto const clustered = api::clusterTimestamps(api::TimestampClusteringData(
      times, request.threshold(), api::TimestampClusteringMethod::CLUSTER_BY_TIMESTAMP));
  if (clustered->status.statusCode != 0) {
    return loggedEngineError(request, clustered->status, getName(), texts::kInClusterTimestamps,
                             texts::kApiClusterTimestamps);
  }
  // This request never reports per-photo errors, so the error list is always empty.
  return respond<ClusterPhotosSimpleResponse>(
      request, keptTimestampClusters(clustered->clusters, search, source),
      std::vector<ClusterPhotosError>{});
}

}  // namespace qor::lrplugin::request_handling::request_handler

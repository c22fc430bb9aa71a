// The groupings by people and by visual similarity: the engine clusters the
// photos' descriptors, and each kept cluster becomes a culling cluster.

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "CullingHelperTexts.hpp"
#include "EngineCall.hpp"
#include "qor/lrplugin/request_handling/request_handler/CullingHelper.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler::culling_helper {

namespace api = qor::tessiv::api;

namespace {

using Clusters = api::ImageClusteringResult::ClustersCustomId;

// Region id -> region of every region named in the clusters; empty when the
// lookup fails, which leaves the photos in the engine's order.
api::RawRegionsResult::Regions _regionsOf(Clusters const& engineClusters) {
  std::vector<unsigned long long> regionIds;
  std::unordered_set<unsigned long long> seen;
  for (auto const& cluster : engineClusters) {
    for (auto const& [customId, regionId] : cluster) {
      if (seen.insert(regionId).second) regionIds.push_back(regionId);
    }
  }
  // The status is not examined: a failed lookup answers no regions.
  return api::getRegionsByIds(api::GetRegionsByIdsData(regionIds))->regions;
}

// Photos by the area of their region, largest first; a photo without a
// rectangular region counts as 0.
void _sortByRegionArea(std::vector<std::int32_t>& photoIds,
                       std::unordered_map<std::int32_t, unsigned long long> const& regionOfPhoto,
                       api::RawRegionsResult::Regions const& regions) {
  std::unordered_map<std::int32_t, double> areas;
  for (auto const& [photoId, regionId] : regionOfPhoto) {
    auto const found = regions.find(regionId);
    if (found == regions.end()) continue;
    if (auto const* rectangle = dynamic_cast<api::Rectangle const*>(found->second.get())) {
      areas[photoId] =
          static_cast<double>(rectangle->width) * static_cast<double>(rectangle->height);
    }
  }
  auto const areaOf = [&](std::int32_t photoId) {
    auto const found = areas.find(photoId);
    return found == areas.end() ? 0.0 : found->second;
  };
  std::stable_sort(photoIds.begin(), photoIds.end(),
                   [&](std::int32_t a, std::int32_t b) { return areaOf(a) > areaOf(b); });
}

}  // namespace

void clusterPhotosWithTessivEngine(std::vector<std::uint64_t> const& customIds,
                                   std::string const& segmenter,
                                   std::string const& featureExtractor, float const& threshold,
                                   std::string const& namePrefix,
                                   CullingSubcollectionType const& type,
                                   std::uint32_t const& minimumClusterSize, bool const& withRegions,
                                   bool const& sortByRegionSize, std::uint32_t const& projectId,
                                   std::vector<CullingCluster>& clusters) {
  std::vector<unsigned long long> const ids(customIds.begin(), customIds.end());
  auto const result = api::clusterImages(api::ImageClusteringData(
      ids, segmenter, featureExtractor, /*getCustomId=*/true, {}, threshold,
      /*numIterations=*/6, /*removeDuplicates=*/true));
  Clusters const& engineClusters = succeeded(result, texts::kClusterImages).clustersCustomId;
  api::RawRegionsResult::Regions const regions =
      sortByRegionSize ? _regionsOf(engineClusters) : api::RawRegionsResult::Regions{};

  std::vector<CullingCluster> made;
  unsigned number = 1;
  for (auto const& cluster : engineClusters) {
    if (cluster.empty() || cluster.size() < minimumClusterSize) continue;
    std::vector<std::int32_t> photoIds;
    CullingCluster::PhotoRegionIds photoRegionIds;
    // The engine's region id of each photo's first pair, before narrowing.
    std::unordered_map<std::int32_t, unsigned long long> regionOfPhoto;
    for (auto const& [customId, regionId] : cluster) {
      auto const photoId = static_cast<std::int32_t>(customId);
      photoIds.push_back(photoId);
      if (withRegions && regionOfPhoto.try_emplace(photoId, regionId).second) {
        photoRegionIds.emplace(photoId, static_cast<std::int32_t>(regionId));
      }
    }
    if (!regions.empty()) _sortByRegionArea(photoIds, regionOfPhoto, regions);
    made.emplace_back(namePrefix + " " + std::to_string(number) + std::string(texts::kProjectMark) +
                          std::to_string(projectId),
                      type, photoIds, photoRegionIds, /*renamed=*/false);
    ++number;
  }
  clusters.insert(clusters.end(), made.begin(), made.end());
}

}  // namespace qor::lrplugin::request_handling::request_handler::culling_helper

#pragma once

// Results about regions: stored regions per photo and segmenter, region ids,
// regions by id, regions computed for unregistered photos and the ids of
// rotated regions. Regions are the API shapes (Rectangle, Face) behind
// std::shared_ptr<ImageRegion>. The conventions are in ApiResults.hpp.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qor/tessiv/api/data/ApiTypes.hpp"
#include "qor/tessiv/api/results/StatusResult.hpp"

namespace qor::tessiv::api {

// getRegions: per photo (by file URI, or by custom id where it has one) and
// segmenter name, the (region id, region) pairs; singleImageRegions repeats
// the segmenter map when the answer covers exactly one photo.
struct RegionsResult {
  using StoredRegions = std::vector<std::pair<unsigned long long, std::shared_ptr<ImageRegion>>>;
  using SegmenterRegions = std::unordered_map<std::string, StoredRegions>;
  using ByFileUri = std::map<std::string, SegmenterRegions>;
  using ByCustomId = std::map<unsigned long long, SegmenterRegions>;

  explicit RegionsResult(StatusResult const& status);
  RegionsResult(ByFileUri&& regions, ByCustomId&& regionsCustomId,
                SegmenterRegions&& singleImageRegions);

  StatusResult status;
  ByFileUri regions;
  ByCustomId regionsCustomId;
  SegmenterRegions singleImageRegions;
};

// getRegionsIds: a photo is in one map only.
struct RegionsIdsResult {
  using ByFileUri = std::map<std::string, std::vector<unsigned long long>>;
  using ByCustomId = std::map<unsigned long long, std::vector<unsigned long long>>;

  explicit RegionsIdsResult(StatusResult const& status);
  RegionsIdsResult(ByFileUri&& regionIds, ByCustomId&& regionIdsCustomId);

  StatusResult status;
  ByFileUri regionIds;
  ByCustomId regionIdsCustomId;
};

// getRegionsByIds, addRegion: region id -> region.
struct RawRegionsResult {
  using Regions = std::unordered_map<unsigned long long, std::shared_ptr<ImageRegion>>;

  explicit RawRegionsResult(StatusResult const& status);
  explicit RawRegionsResult(Regions&& regions);

  StatusResult status;
  Regions regions;
};

// calculateRegions: file URI -> regions.
struct UnregisteredRegionsResult {
  using Regions = std::unordered_map<std::string, std::vector<std::shared_ptr<ImageRegion>>>;

  explicit UnregisteredRegionsResult(StatusResult const& status);
  explicit UnregisteredRegionsResult(Regions&& unregisteredRegions);

  StatusResult status;
  Regions unregisteredRegions;
};

// rotateRegionsForImages: file URI -> previous region id -> new region id.
struct UpdatedRegionsResult {
  using UpdatedRegions = std::map<std::string, std::map<unsigned long long, unsigned long long>>;

  explicit UpdatedRegionsResult(StatusResult const& status);
  explicit UpdatedRegionsResult(UpdatedRegions&& updatedRegions);

  StatusResult status;
  UpdatedRegions updatedRegions;
};

}  // namespace qor::tessiv::api

#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "qor/tessiv/engine/TaggingResult.hpp"

namespace qor::algorithms::segmentation {
class ImageRegion;
}

namespace qor::tessiv::engine {

// The tags one tagger gave one region of a photo.
struct LocalizedTaggingResults {
  std::string segmenterType;  // the segmenter that produced the region
  std::shared_ptr<algorithms::segmentation::ImageRegion const> region;
  std::vector<TaggingResult> taggingResults;
  // The stored region's id; all bits set for a region found by the request
  // and not stored.
  unsigned long long regionId = ~0ULL;
};

// The recommended tags of one photo: its file URI and, per tagger name, the
// tags of each region. A tagger present with no regions processed the photo
// and found nothing; an absent tagger did not process it.
struct ImageTaggingResultAssignment {
  std::string fileUri;
  std::unordered_map<std::string, std::vector<LocalizedTaggingResults>> taggerResults;
};

}  // namespace qor::tessiv::engine

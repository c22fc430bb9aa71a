#include "RegionDescriptors.hpp"

#include <string>
#include <unordered_map>

#include "AnalysisTexts.hpp"
#include "qor/algorithms/ip/ImageGeometry.hpp"
#include "qor/algorithms/segmentation/RegionSerialization.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

namespace segmentation = algorithms::segmentation;

using algorithms::misc::ImageWrapper;
using error_handling::TessivException;

namespace {

// A segmented region stands in for a given one from this overlap on.
constexpr float kLeastOverlap = 0.25F;

// The candidate that overlaps `region` most, or none.
ImageWrapper::RegionPointer _bestOverlap(segmentation::ImageRegion const& region,
                                         std::vector<ImageWrapper::RegionPointer> const& candidates,
                                         std::optional<segmentation::RegionType> regionType) {
  cv::Rect_<float> const bounds = region.getBoundingRectangle();
  ImageWrapper::RegionPointer pick;
  float best = 0.0F;
  for (auto const& candidate : candidates) {
    float const overlap =
        algorithms::ip::intersectionOverUnion(bounds, candidate->getBoundingRectangle());
    // Strict greater-than keeps the earliest of equal overlaps. For example, candidates at 0.2,
    // 0.4 and 0.4 give the second: 0.2 is under kLeastOverlap and the third only ties.
    if (overlap >= kLeastOverlap && (pick == nullptr || overlap > best)) {
      pick = candidate;
      best = overlap;
    }
  }
  if (pick != nullptr && regionType && pick->getRegionType() != *regionType) return nullptr;
  return pick;
}

// A copy of the region under the image's next global index.
ImageWrapper::RegionPointer _reindexed(ImageWrapper::RegionPointer const& region,
                                       ImageWrapper& image) {
  // A serialize-then-deserialize round trip builds a new region with the same type, segmenter and
  // local index but the next global index, so the source region is only read.
  return segmentation::deserializeImageRegion(
      region->getRegionType(), segmentation::serializeImageRegion(region), region->getSegmenter(),
      region->getLocalIndex(), image.getNextGlobalIndex());
}

}  // namespace

KeyedDescriptors _processImageRegions(ImageWrapper& image, KeyedRegions const& regions,
                                      algorithms::fe::FeatureExtractor const& extractor,
                                      std::shared_ptr<segmentation::Segmenter> const& segmenter,
                                      std::optional<segmentation::RegionType> regionType) {
  std::vector<ImageWrapper::RegionPointer> candidates;
  if (segmenter != nullptr) {
    // Segmenting a copy keeps the segmenter's own regions off `image`; only the regions placed in
    // the loop below are added to it here.
    ImageWrapper copy(image.getOriginal(/*minSide=*/0));
    segmenter->segment(copy);
    candidates = copy.getImageRegions(segmenter->getName());
  }
  std::unordered_map<int, unsigned long long> keyOfIndex;
  for (auto const& [key, region] : regions) {
    ImageWrapper::RegionPointer described = region;
    if (segmenter != nullptr) {
      if (auto pick = _bestOverlap(*region, candidates, regionType)) described = pick;
    }
    described = _reindexed(described, image);
    image.addImageRegion(described);
    // Each placed region has its own global index, so this map can route each extractor result
    // back to the caller's key.
    keyOfIndex.emplace(described->getGlobalIndex(), key);
  }
  auto const results = extractor.compute(image);
  // Exactly one result per given region is required; a result whose index is not among the placed
  // regions is skipped below.
  if (results.size() != regions.size()) {
    throw TessivException(error_handling::REGION_FEATURES_MISSING,
                          std::string(texts::kRegionFeaturesUncomputable));
  }
  KeyedDescriptors descriptors;
  for (auto const& result : results) {
    auto const key = keyOfIndex.find(result.regionIndex);
    if (key == keyOfIndex.end()) continue;
    if (result.descriptor.values.empty()) {
      throw TessivException(error_handling::REGION_FEATURES_MISSING,
                            std::string(texts::kRegionFeaturesEmpty) + std::to_string(key->second));
    }
    descriptors.emplace(key->second, result.descriptor.values);
  }
  return descriptors;
}

}  // namespace qor::tessiv::engine

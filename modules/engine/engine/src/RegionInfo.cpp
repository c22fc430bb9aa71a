/*
 * Builds RegionInfo either from given fields or from an ImageRegion. From an ImageRegion it reads
 * the segmenter, region type and local index, and it stores the region's serialized form as the
 * region data.
 */
#include "qor/tessiv/engine/RegionInfo.hpp"

#include <stdexcept>
#include <utility>

#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/segmentation/RegionSerialization.hpp"

namespace qor::tessiv::engine {

RegionInfo::RegionInfo(std::string segmenterType, unsigned int regionType, int localIndex,
                       std::string const& regionData)
    : segmenterType_(std::move(segmenterType)),
      regionType_(regionType),
      localIndex_(localIndex),
      regionData_(regionData) {}

namespace {

// Used in the first initializer so that an empty region throws invalid_argument before any later
// initializer dereferences it. This holds only while segmenterType_ is declared before the other
// members.
algorithms::segmentation::ImageRegion const& _present(
    std::shared_ptr<algorithms::segmentation::ImageRegion const> const& region) {
  if (!region) {
    throw std::invalid_argument("RegionInfo: the region is empty");
  }
  return *region;
}

}  // namespace

RegionInfo::RegionInfo(std::shared_ptr<algorithms::segmentation::ImageRegion const> const& region)
    : segmenterType_(_present(region).getSegmenter()),
      regionType_(static_cast<unsigned int>(region->getRegionType())),
      localIndex_(region->getLocalIndex()),
      regionData_(algorithms::segmentation::serializeImageRegion(region)) {}

}  // namespace qor::tessiv::engine

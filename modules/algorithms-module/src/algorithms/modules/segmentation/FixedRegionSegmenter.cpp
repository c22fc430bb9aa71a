/*
 * Builds each fixed segmenter's regions once, from its table, as one RectangularImageRegion per
 * row, and gives every wrapper the same immutable region objects in segment.
 */
#include "qor/algorithms/segmentation/FixedRegionSegmenter.hpp"

#include <memory>

#include "qor/algorithms/segmentation/ImageRegion.hpp"

namespace qor::algorithms::segmentation {

FixedRegionSegmenter::FixedRegionSegmenter(std::string const& name, std::int32_t regionSetKind,
                                           std::vector<FixedRegion> const& table)
    : Segmenter(name, 1, 0) {
  regionSetKind_ = regionSetKind;
  regions_.reserve(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    FixedRegion const& cell = table[i];
    // The local index is the row's place in the table, so reordering the table renumbers the
    // regions; the global index comes from the row itself.
    regions_.push_back(std::make_shared<RectangularImageRegion const>(
        name, static_cast<int>(i), cell.globalIndex, RegionPoint{cell.x, cell.y}, cell.width,
        cell.height));
  }
}

FixedRegionSegmenter::~FixedRegionSegmenter() = default;

void FixedRegionSegmenter::segment(misc::ImageWrapper& imageWrapper) const {
  imageWrapper.addImageRegions(regions_);
}

}  // namespace qor::algorithms::segmentation

#pragma once

// The base of the segmenters whose regions do not depend on the picture: the
// regions are made once, when the segmenter is, and the same objects are
// handed to every image.

#include <cstdint>
#include <string>
#include <vector>

#include "qor/algorithms/segmentation/Segmenter.hpp"

namespace qor::algorithms::segmentation {

/// One upright rectangle in relative units, and its global index; its local
/// index is its place in the segmenter's table.
struct FixedRegion {
  float x;
  float y;
  float width;
  float height;
  int globalIndex;
};

/// Version 1.0. segment is const and touches only the wrapper it is given;
/// the shared regions are immutable, so one segmenter serves several threads.
class FixedRegionSegmenter : public Segmenter {
 public:
  FixedRegionSegmenter(std::string const& name, std::int32_t regionSetKind,
                       std::vector<FixedRegion> const& table);
  ~FixedRegionSegmenter() override;

  /// Appends the regions, in table order, to the wrapper.
  void segment(misc::ImageWrapper& imageWrapper) const override;

 protected:
  std::vector<misc::ImageWrapper::RegionPointer> regions_;
};

}  // namespace qor::algorithms::segmentation

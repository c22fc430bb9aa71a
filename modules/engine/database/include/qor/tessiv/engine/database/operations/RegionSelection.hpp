#pragma once

#include <string>
#include <vector>

#include "qor/algorithms/segmentation/RegionType.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"

namespace qor::tessiv::engine::database::operations {

// What the region lookups select by: the photos, and the annotations,
// segmenters and region types their regions must have (an empty list does
// not restrict).
class RegionSelection {
 public:
  RegionSelection(std::vector<RegisteredImage> const& registeredImages,
                  std::vector<std::string> const& annotations,
                  std::vector<std::string> const& segmenterTypes,
                  std::vector<algorithms::segmentation::RegionType> const& regionTypes)
      : registeredImages_(registeredImages),
        annotations_(annotations),
        segmenterTypes_(segmenterTypes),
        regionTypes_(regionTypes) {}

  std::vector<RegisteredImage> const& registeredImages() const { return registeredImages_; }
  std::vector<std::string> const& annotations() const { return annotations_; }
  std::vector<std::string> const& segmenterTypes() const { return segmenterTypes_; }
  std::vector<algorithms::segmentation::RegionType> const& regionTypes() const {
    return regionTypes_;
  }

 private:
  std::vector<RegisteredImage> registeredImages_;
  std::vector<std::string> annotations_;
  std::vector<std::string> segmenterTypes_;
  std::vector<algorithms::segmentation::RegionType> regionTypes_;
};

}  // namespace qor::tessiv::engine::database::operations

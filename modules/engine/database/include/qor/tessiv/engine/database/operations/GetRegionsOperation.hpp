#pragma once

#include <string>
#include <vector>

#include "qor/algorithms/segmentation/RegionType.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The regions (data and type) of photos, filtered by annotations, segmenters
// and region types.
class GetRegionsOperation : public DatabaseOperation {
 public:
  GetRegionsOperation(std::vector<RegisteredImage> const& registeredImages,
                      std::vector<std::string> const& annotations,
                      std::vector<std::string> const& segmenterTypes,
                      std::vector<algorithms::segmentation::RegionType> const& regionTypes)
      : registeredImages_(registeredImages),
        annotations_(annotations),
        segmenterTypes_(segmenterTypes),
        regionTypes_(regionTypes) {}

  DEFINE_VISITABLE()

  std::vector<RegisteredImage> const& registeredImages() const { return registeredImages_; }
  std::vector<std::string> const& annotations() const { return annotations_; }
  std::vector<std::string> const& segmenterTypes() const { return segmenterTypes_; }
  std::vector<algorithms::segmentation::RegionType> const& regionTypes() const {
    return regionTypes_;
  }
  // True when at least one of the photos has a custom id.
  bool hasCustomId() const {
    for (RegisteredImage const& image : registeredImages_) {
      if (image.hasCustomId()) return true;
    }
    return false;
  }

 private:
  std::vector<RegisteredImage> registeredImages_;
  std::vector<std::string> annotations_;
  std::vector<std::string> segmenterTypes_;
  std::vector<algorithms::segmentation::RegionType> regionTypes_;
};

}  // namespace qor::tessiv::engine::database::operations

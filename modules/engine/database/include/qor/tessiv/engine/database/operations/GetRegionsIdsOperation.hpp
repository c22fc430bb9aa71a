#pragma once

#include <string>
#include <vector>

#include "qor/algorithms/segmentation/RegionType.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// (file URI, custom id, region id) of the regions of photos, filtered by
// annotations, segmenters and region types.
class GetRegionsIdsOperation : public DatabaseOperation {
 public:
  GetRegionsIdsOperation(std::vector<RegisteredImage> const& registeredImages,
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

 private:
  std::vector<RegisteredImage> registeredImages_;
  std::vector<std::string> annotations_;
  std::vector<std::string> segmenterTypes_;
  std::vector<algorithms::segmentation::RegionType> regionTypes_;
};

}  // namespace qor::tessiv::engine::database::operations

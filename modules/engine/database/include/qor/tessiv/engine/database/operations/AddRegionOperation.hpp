#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/RegionInfo.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Adds a region to a photo, optionally with its descriptor of one feature
// extractor.
class AddRegionOperation : public DatabaseOperation {
 public:
  AddRegionOperation(RegisteredImage const& image, RegionInfo const& regionInfo)
      : image_(image), regionInfo_(regionInfo) {}
  AddRegionOperation(RegisteredImage const& image, RegionInfo const& regionInfo,
                     std::string const& featureType, std::vector<float> const& featureData)
      : image_(image),
        regionInfo_(regionInfo),
        featureType_(featureType),
        featureData_(featureData),
        hasFeatureData_(true) {}

  DEFINE_VISITABLE()

  RegisteredImage const& image() const { return image_; }
  RegionInfo const& regionInfo() const { return regionInfo_; }
  std::string const& featureType() const { return featureType_; }
  std::vector<float> const& featureData() const { return featureData_; }
  bool hasFeatureData() const { return hasFeatureData_; }

 private:
  RegisteredImage image_;
  RegionInfo regionInfo_;
  std::string featureType_;
  std::vector<float> featureData_;
  bool hasFeatureData_ = false;
};

}  // namespace qor::tessiv::engine::database::operations

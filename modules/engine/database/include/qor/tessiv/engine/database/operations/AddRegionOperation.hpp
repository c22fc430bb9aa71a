/*
 * Describes adding one region to a registered photo, with or without one extractor's descriptor;
 * both public constructors forward to the private QOR_PLAIN_DATA constructor and set
 * hasFeatureData accordingly.
 */
#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegionInfo.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Adds a region to a photo, optionally with its descriptor of one feature
// extractor.
class AddRegionOperation : public DatabaseOperation {
 public:
  // Without a descriptor, featureType and featureData are empty and hasFeatureData is false.
  AddRegionOperation(RegisteredImage const& image, RegionInfo const& regionInfo)
      : AddRegionOperation(image, regionInfo, std::string(), std::vector<float>(), false) {}
  // hasFeatureData is true even for an empty featureType or featureData, so the flag, not
  // emptiness, separates the two forms.
  AddRegionOperation(RegisteredImage const& image, RegionInfo const& regionInfo,
                     std::string const& featureType, std::vector<float> const& featureData)
      : AddRegionOperation(image, regionInfo, featureType, featureData, true) {}

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, AddRegionOperation,
    (in, RegisteredImage,    image)
    (in, RegionInfo,         regionInfo)
    (in, std::string,        featureType)
    (in, std::vector<float>, featureData)
    (in, bool,               hasFeatureData))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

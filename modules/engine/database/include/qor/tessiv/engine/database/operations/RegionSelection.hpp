#pragma once

#include <string>
#include <vector>

#include "qor/algorithms/segmentation/RegionType.hpp"
#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"

namespace qor::tessiv::engine::database::operations {

// What the region lookups select by: the photos, and the annotations,
// segmenters and region types their regions must have (an empty list does
// not restrict).
class RegionSelection {
 public:
  using RegionTypes = std::vector<algorithms::segmentation::RegionType>;

  // clang-format off
  QOR_PLAIN_DATA(public, RegionSelection,
    (in, std::vector<RegisteredImage>, registeredImages)
    (in, std::vector<std::string>,     annotations)
    (in, std::vector<std::string>,     segmenterTypes)
    (in, RegionTypes,                  regionTypes))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

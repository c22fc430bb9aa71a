#pragma once

#include <cstdint>

namespace qor::algorithms::segmentation {

/// Kind of an image region. The numbers are stored in the region_type column
/// of the engine database and carried in region-type filters, so they never
/// change. The three face kinds are the client's face kinds 0, 1 and 2 plus 4.
enum RegionType : std::int32_t {
  UNKNOWN_REGION = 0,  ///< only regions being loaded carry it
  RECTANGULAR_REGION = 1,
  CIRCULAR_REGION = 2,
  POLYGONAL_REGION = 3,
  FACE_REGION_0 = 4,
  FACE_REGION_1 = 5,
  FACE_REGION_2 = 6,
};

/// Global index of a region that belongs to no loaded image.
inline constexpr int NO_REGION_INDEX = -1;

}  // namespace qor::algorithms::segmentation

#pragma once

#include <cstdint>

namespace qor::algorithms {

// The orientation of a photo's stored pixels as the EXIF Orientation tag
// gives it (EXIF 2.3, tag 0x0112): 1 upright, 2 mirrored left to right, 3
// turned by 180 degrees, 4 mirrored top to bottom, 5 to 8 the variants with
// rows and columns swapped. 0 means not given; other values may occur and
// are treated as upright by the functions that take one.
enum class ExifOrientation : std::uint32_t {
  UNDEFINED = 0,
  TOP_LEFT = 1,
  TOP_RIGHT = 2,
  BOTTOM_RIGHT = 3,
  BOTTOM_LEFT = 4,
  LEFT_TOP = 5,
  RIGHT_TOP = 6,
  RIGHT_BOTTOM = 7,
  LEFT_BOTTOM = 8,
};

}  // namespace qor::algorithms

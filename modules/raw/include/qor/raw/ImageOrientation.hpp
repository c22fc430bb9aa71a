#pragma once

#include <cstdint>

#include "qor/raw/Export.hpp"

namespace qor::raw {

// EXIF/TIFF orientation: what must be done to the stored pixels to show them
// upright. Values outside 1 to 8 are treated as 1 wherever one is applied.
enum class ImageOrientation : std::uint32_t {
  normal = 1,
  mirrorHorizontal = 2,
  rotate180 = 3,
  mirrorVertical = 4,
  transpose = 5,
  rotate90Clockwise = 6,
  transverse = 7,
  rotate90CounterClockwise = 8,
};

// Encoding of images the system reader writes.
enum class ImageFormat : std::uint32_t { jpeg = 0, png = 1 };

// True for 5 to 8, the orientations that exchange width and height.
QOR_RAW_API bool isSwappedXY(ImageOrientation orientation);

}  // namespace qor::raw

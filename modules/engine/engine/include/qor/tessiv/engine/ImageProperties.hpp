#pragma once

#include <cstdint>

namespace qor::tessiv::engine {

// The EXIF orientation tag (EXIF 2.3, tag 0x0112): 1 upright, 2 to 8 the
// mirrored and turned variants. 0 means "not given" and is the default.
// Records store the value unchanged and never check its range.
enum ExifOrientation : std::uint32_t {
  EXIF_ORIENTATION_UNDEFINED = 0,
  EXIF_ORIENTATION_TOP_LEFT = 1,
  EXIF_ORIENTATION_TOP_RIGHT = 2,
  EXIF_ORIENTATION_BOTTOM_RIGHT = 3,
  EXIF_ORIENTATION_BOTTOM_LEFT = 4,
  EXIF_ORIENTATION_LEFT_TOP = 5,
  EXIF_ORIENTATION_RIGHT_TOP = 6,
  EXIF_ORIENTATION_RIGHT_BOTTOM = 7,
  EXIF_ORIENTATION_LEFT_BOTTOM = 8,
};

// How to load one photo: the orientation to apply after decoding and whether
// to decode it as a one-channel image. A plain value.
class ImageProperties {
 public:
  ImageProperties() = default;
  ImageProperties(ExifOrientation const& exifOrientation, bool const& convertToGrayscale)
      : exifOrientation_(exifOrientation), convertToGrayscale_(convertToGrayscale) {}

  ExifOrientation const& exifOrientation() const { return exifOrientation_; }
  void setExifOrientation(ExifOrientation const& exifOrientation) {
    exifOrientation_ = exifOrientation;
  }
  bool convertToGrayscale() const { return convertToGrayscale_; }

 private:
  ExifOrientation exifOrientation_ = EXIF_ORIENTATION_UNDEFINED;
  bool convertToGrayscale_ = false;
};

}  // namespace qor::tessiv::engine

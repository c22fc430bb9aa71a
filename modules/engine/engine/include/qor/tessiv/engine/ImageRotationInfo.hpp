#pragma once

#include "qor/tessiv/engine/ImageProperties.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"

namespace qor::tessiv::engine {

// A registered photo that was turned: its stored regions refer to
// `oldOrientation` and are to refer to `newOrientation`. On a quarter turn the
// relative width of a rectangular or face region is multiplied by
// `aspectRatio` and its relative height divided by it. A plain value.
struct ImageRotationInfo {
  RegisteredImage registeredImage;
  ExifOrientation oldOrientation;
  ExifOrientation newOrientation;
  float aspectRatio;
};

}  // namespace qor::tessiv::engine

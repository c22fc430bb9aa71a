#pragma once

#include "qor/independent/PlainData.hpp"

namespace qor::lrplugin {

// The crop of a photo in coordinates relative to the image. The default is
// the whole, unrotated image. On the wire the order is x1, y1, x2, y2, angle,
// aspectRatio, which differs from the member order.
class CropInfo {
 public:
  CropInfo() : CropInfo(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f) {}

  // clang-format off
  QOR_PLAIN_DATA(public, CropInfo,
    // x of the first corner, relative to the image width
    (in, float, x1)
    // x of the opposite corner
    (in, float, x2)
    // y of the first corner, relative to the image height
    (in, float, y1)
    // y of the opposite corner
    (in, float, y2)
    // rotation of the crop
    (in, float, angle)
    // image width / height: scales the x values so that the rotation works in square units
    (in, float, aspectRatio))
  // clang-format on

  bool operator==(CropInfo const&) const = default;
};

}  // namespace qor::lrplugin

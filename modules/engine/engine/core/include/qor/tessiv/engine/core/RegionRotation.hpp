#pragma once

// The orientation algebra that turns stored regions when a photo's EXIF
// orientation changes: the relative orientation of two EXIF values, its
// rotation and mirrorings, and the transforms of points, angles and regions
// given in coordinates normalised to the photo (0 to 1 on each axis). Pure
// functions: none changes the region it is given; any thread may call them.

#include <memory>
#include <utility>

#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/tessiv/engine/ImageProperties.hpp"

namespace qor::tessiv::engine {

// A turn by `rotation` degrees (0, 90, 180 or 270) clockwise, then the
// mirrorings of the first and the second coordinate.
struct ExifTransform {
  int rotation = 0;
  bool mirrorX = false;
  bool mirrorY = false;
};

// The orientation that turns a photo shown as `first` into one shown as
// `second` (0 counts as 1); 0 when either lies outside 0 to 8.
ExifOrientation computeExifOrientationDelta(ExifOrientation first, ExifOrientation second);
// The rotation and mirrorings of an orientation; the identity outside 2 to 8.
ExifTransform decomposeExif(ExifOrientation orientation);

std::pair<float, float> transformNormalizedPoint(std::pair<float, float> const& point,
                                                 ExifTransform const& transform);
// The turned angle in degrees, in [0, 360).
float transformAngle(float angle, ExifTransform const& transform);

// Each returns a new region of the same class, segmenter, indices and type.
// On a quarter turn a width is multiplied by `aspect` and a height divided
// by it; a circle keeps its radius.
std::shared_ptr<algorithms::segmentation::RectangularImageRegion> rotateRectangularRegion(
    std::shared_ptr<algorithms::segmentation::RectangularImageRegion const> const& region,
    ExifTransform const& transform, float aspect);
std::shared_ptr<algorithms::segmentation::CircularImageRegion> rotateCircularRegion(
    std::shared_ptr<algorithms::segmentation::CircularImageRegion const> const& region,
    ExifTransform const& transform);
std::shared_ptr<algorithms::segmentation::PolygonalImageRegion> rotatePolygonalRegion(
    std::shared_ptr<algorithms::segmentation::PolygonalImageRegion const> const& region,
    ExifTransform const& transform);
// The face box and both eyes turned.
std::shared_ptr<algorithms::segmentation::FaceImageRegion> rotateFaceRegion(
    std::shared_ptr<algorithms::segmentation::FaceImageRegion const> const& region,
    ExifTransform const& transform, float aspect);
// The region turned by the orientation, dispatched on its type (1
// rectangular, 2 circular, 3 polygonal, 4 to 6 face); empty for any other
// type.
std::shared_ptr<algorithms::segmentation::ImageRegion> rotateRegion(
    std::shared_ptr<algorithms::segmentation::ImageRegion const> const& region,
    ExifOrientation orientation, float const& aspect);

}  // namespace qor::tessiv::engine

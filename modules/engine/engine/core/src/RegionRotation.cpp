/*
 * Maps stored regions through an EXIF orientation. kDecomposition splits an orientation into a
 * rotation and mirror flags. The shape functions then move normalized centers and points, turn
 * angles, and, for a 90 or 270 rotation, scale widths and heights by the given aspect.
 * rotateRegion is the entry point and picks the shape function from the region's type.
 * computeExifOrientationDelta combines two orientations through a lookup table. Each result is a
 * new region object, and the source region is only read.
 */
#include "qor/tessiv/engine/core/RegionRotation.hpp"

#include <array>
#include <cmath>

namespace qor::tessiv::engine {

namespace seg = algorithms::segmentation;

namespace {

// clang-format off
// Row: the first orientation, column: the second (0 to 8).
constexpr std::array<std::array<int, 9>, 9> kOrientationDelta = {{
    {1, 1, 2, 3, 4, 5, 6, 7, 8},
    {1, 1, 2, 3, 4, 5, 6, 7, 8},
    {2, 2, 1, 4, 3, 8, 7, 6, 5},
    {3, 3, 4, 1, 2, 7, 8, 5, 6},
    {4, 4, 3, 2, 1, 6, 5, 8, 7},
    {5, 5, 6, 7, 8, 1, 2, 3, 4},
    {8, 8, 7, 6, 5, 2, 1, 4, 3},
    {7, 7, 8, 5, 6, 3, 4, 1, 2},
    {6, 6, 5, 8, 7, 4, 3, 2, 1},
}};

// Orientation 0 to 8 -> (rotation, mirror X, mirror Y).
constexpr std::array<ExifTransform, 9> kDecomposition = {{
    {  0, false, false},  // 0
    {  0, false, false},  // 1
    {  0, true,  false},  // 2
    {180, false, false},  // 3
    {  0, false, true },  // 4
    { 90, true,  false},  // 5
    { 90, false, false},  // 6
    { 90, false, true },  // 7
    {270, false, false},  // 8
}};
// clang-format on

bool _isQuarterTurn(ExifTransform const& transform) {
  return transform.rotation == 90 || transform.rotation == 270;
}

float _width(float width, ExifTransform const& transform, float aspect) {
  // Under a 90 or 270 rotation the width is scaled by aspect and the height by its inverse; e.g.
  // width and height 0.5 with aspect 0.75 become 0.375 and about 0.667. A rotation of 0 or 180
  // leaves both as given.
  return _isQuarterTurn(transform) ? width * aspect : width;
}

float _height(float height, ExifTransform const& transform, float aspect) {
  return _isQuarterTurn(transform) ? height * (1.0F / aspect) : height;
}

}  // namespace

ExifOrientation computeExifOrientationDelta(ExifOrientation first, ExifOrientation second) {
  // A value above 8 gives 0 instead of indexing past the table; otherwise the result is the table
  // cell of the two orientations.
  if (first > 8 || second > 8) return static_cast<ExifOrientation>(0);
  return static_cast<ExifOrientation>(kOrientationDelta[first][second]);
}

ExifTransform decomposeExif(ExifOrientation orientation) {
  // An out-of-range orientation gives the default-constructed transform.
  return orientation > 8 ? ExifTransform{} : kDecomposition[orientation];
}

std::pair<float, float> transformNormalizedPoint(std::pair<float, float> const& point,
                                                 ExifTransform const& transform) {
  auto [x, y] = point;
  std::pair<float, float> turned;
  // Rotation is applied first and mirroring after; e.g. (0.2, 0.1) under 90 becomes (0.9, 0.2),
  // and with mirrorX then (0.1, 0.2). Any rotation other than 90, 180 or 270 leaves the point
  // unmoved.
  switch (transform.rotation) {
    case 90:
      turned = {1.0F - y, x};
      break;
    case 180:
      turned = {1.0F - x, 1.0F - y};
      break;
    case 270:
      turned = {y, 1.0F - x};
      break;
    default:
      turned = {x, y};
  }
  if (transform.mirrorX) turned.first = 1.0F - turned.first;
  if (transform.mirrorY) turned.second = 1.0F - turned.second;
  return turned;
}

float transformAngle(float angle, ExifTransform const& transform) {
  float value = angle + static_cast<float>(transform.rotation);
  // Either mirror flips the sign after the rotation is added. fmod can return a negative value,
  // which is shifted into 0 to 360: e.g. 30 with rotation 90 and a mirror gives -120, then 240.
  if (transform.mirrorX || transform.mirrorY) value = -value;
  value = std::fmod(value, 360.0F);
  return value < 0.0F ? value + 360.0F : value;
}

std::shared_ptr<seg::RectangularImageRegion> rotateRectangularRegion(
    std::shared_ptr<seg::RectangularImageRegion const> const& region,
    ExifTransform const& transform, float aspect) {
  auto turned = std::make_shared<seg::RectangularImageRegion>(
      region->getSegmenter(), region->getLocalIndex(), region->getGlobalIndex(),
      transformNormalizedPoint(region->getCenter(), transform),
      _width(region->getWidth(), transform, aspect),
      _height(region->getHeight(), transform, aspect),
      transformAngle(region->getAngle(), transform));
  turned->setRegionType(region->getRegionType());
  return turned;
}

std::shared_ptr<seg::CircularImageRegion> rotateCircularRegion(
    std::shared_ptr<seg::CircularImageRegion const> const& region, ExifTransform const& transform) {
  auto turned = std::make_shared<seg::CircularImageRegion>(
      region->getSegmenter(), region->getLocalIndex(), region->getGlobalIndex(),
      transformNormalizedPoint(region->getCenter(), transform), region->getRadius());
  turned->setRegionType(region->getRegionType());
  return turned;
}

std::shared_ptr<seg::PolygonalImageRegion> rotatePolygonalRegion(
    std::shared_ptr<seg::PolygonalImageRegion const> const& region,
    ExifTransform const& transform) {
  std::vector<seg::RegionPoint> points;
  for (seg::RegionPoint const& point : region->getPolygon()) {
    // Each vertex goes through the same point mapping, and vertex order is kept.
    points.push_back(transformNormalizedPoint(point, transform));
  }
  auto turned = std::make_shared<seg::PolygonalImageRegion>(
      region->getSegmenter(), region->getLocalIndex(), region->getGlobalIndex(), points);
  turned->setRegionType(region->getRegionType());
  return turned;
}

std::shared_ptr<seg::FaceImageRegion> rotateFaceRegion(
    std::shared_ptr<seg::FaceImageRegion const> const& region, ExifTransform const& transform,
    float aspect) {
  // Starts from a clone, so fields not set below come from the source; the eyes get the same
  // center, size and angle treatment as the face itself.
  std::shared_ptr<seg::FaceImageRegion> turned(region->clone());
  turned->setCenter(transformNormalizedPoint(region->getCenter(), transform));
  turned->setWidth(_width(region->getWidth(), transform, aspect));
  turned->setHeight(_height(region->getHeight(), transform, aspect));
  turned->setAngle(transformAngle(region->getAngle(), transform));
  turned->setLeftEye(transformNormalizedPoint(region->getLeftEyeCenter(), transform),
                     _width(region->getLeftEyeWidth(), transform, aspect),
                     _height(region->getLeftEyeHeight(), transform, aspect),
                     transformAngle(region->getLeftEyeAngle(), transform));
  turned->setRightEye(transformNormalizedPoint(region->getRightEyeCenter(), transform),
                      _width(region->getRightEyeWidth(), transform, aspect),
                      _height(region->getRightEyeHeight(), transform, aspect),
                      transformAngle(region->getRightEyeAngle(), transform));
  return turned;
}

std::shared_ptr<seg::ImageRegion> rotateRegion(
    std::shared_ptr<seg::ImageRegion const> const& region, ExifOrientation orientation,
    float const& aspect) {
  ExifTransform const transform = decomposeExif(orientation);
  // Face types 0 to 2 share one path, and any other type gives nullptr. The aspect matters only
  // for rectangles and faces.
  switch (region->getRegionType()) {
    case seg::RECTANGULAR_REGION:
      return rotateRectangularRegion(
          std::dynamic_pointer_cast<seg::RectangularImageRegion const>(region), transform, aspect);
    case seg::CIRCULAR_REGION:
      return rotateCircularRegion(std::dynamic_pointer_cast<seg::CircularImageRegion const>(region),
                                  transform);
    case seg::POLYGONAL_REGION:
      return rotatePolygonalRegion(
          std::dynamic_pointer_cast<seg::PolygonalImageRegion const>(region), transform);
    case seg::FACE_REGION_0:
    case seg::FACE_REGION_1:
    case seg::FACE_REGION_2:
      return rotateFaceRegion(std::dynamic_pointer_cast<seg::FaceImageRegion const>(region),
                              transform, aspect);
    default:
      return nullptr;
  }
}

}  // namespace qor::tessiv::engine

/*
 * Describes regions found by segmenters. Rectangular and face regions are backed by a shared
 * OrientedBox whose centre and size are fractions of the image size and whose angle is in degrees.
 * Circular and polygonal regions store their geometry, but their ROI and bounding queries always
 * throw. Every region carries its type, segmenter name and two indices, and each class's
 * setRegionType accepts only the types that class allows. The positioned face constructors route
 * through setRegionType, so a wrong type makes construction fail. OrientedBox converts fractions
 * to pixels by multiplying by the image size and flooring, then cuts either an axis-aligned
 * rectangle or a rotated box.
 */
#include "qor/algorithms/segmentation/ImageRegion.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "qor/algorithms/ip/ImageGeometry.hpp"

namespace qor::algorithms::segmentation {

namespace {

// Below this an angle counts as no rotation: the upright path is exact and
// keeps pixel sharing.
constexpr float ROTATION_EPSILON = 1e-6f;

// Example: a type whose value is 3 gives " (3)".
std::string _typeSuffix(RegionType const& type) {
  return " (" + std::to_string(static_cast<int>(type)) + ")";
}

// The refusal of setRegionType; `suffix` names the refused type where the
// class's text carries it.
[[noreturn]] void _illegalRegionType(char const* className, std::string const& suffix = "") {
  // Only the rectangular and face classes pass a suffix, so circular and polygonal messages omit
  // the refused type.
  throw std::runtime_error(std::string(className) + "::setRegionType Illegal region type!" +
                           suffix);
}

[[noreturn]] void _notImplemented(char const* className, char const* operation) {
  throw std::runtime_error(std::string(className) + "::" + operation +
                           " function not implemented yet");
}

// fmodf keeps the sign: -400 becomes -40, 390 becomes 30.
float _normalisedAngle(float angle) { return std::fmod(angle, 360.0f); }

// The boxes of the rectangle and face constructors: from the upper-left
// corner upright, or about the centre with the angle normalised.
detail::OrientedBox _boxFromUpperLeft(RegionPoint const& upperLeft, float width, float height) {
  // Converts a corner to the centre form the box stores. Example: corner (0.125, 0.25) with width
  // 0.25 and height 0.5 gives centre (0.25, 0.5) and angle 0.
  return {{upperLeft.first + width / 2.0f, upperLeft.second + height / 2.0f}, width, height, 0.0f};
}

detail::OrientedBox _boxAboutCenter(RegionPoint const& center, float width, float height,
                                    float angle) {
  return {center, width, height, _normalisedAngle(angle)};
}

// Exactly the three face types are accepted, and RECTANGULAR_REGION and UNKNOWN_REGION are not.
bool _isFaceType(RegionType const& type) {
  return type == FACE_REGION_0 || type == FACE_REGION_1 || type == FACE_REGION_2;
}

}  // namespace

ImageRegion::ImageRegion(RegionType type, std::string const& segmenter, int localIndex,
                         int globalIndex)
    : regionType_(type),
      segmenter_(segmenter),
      localIndex_(localIndex),
      globalIndex_(globalIndex) {}

// --- shared rectangle geometry ------------------------------------------------

namespace detail {

// The inverse of _boxFromUpperLeft, computed from the stored centre.
RegionPoint OrientedBox::upperLeft() const {
  return {center.first - width / 2.0f, center.second - height / 2.0f};
}

// Angles are normalised by fmod where the box is built, so 360 or 720 become 0 and take the
// upright path.
bool OrientedBox::isRotated() const { return std::fabs(angle) > ROTATION_EPSILON; }

// Upright path example: image 200 x 100, centre (0.5, 0.5), width 0.25, height 0.5 gives rect x =
// floor(0.375 * 200) = 75, y = floor(0.25 * 100) = 25, width 50, height 50. The corner is floored,
// then the size separately.
cv::Mat OrientedBox::roi(cv::Mat const& image) const {
  float const cols = static_cast<float>(image.cols);
  float const rows = static_cast<float>(image.rows);
  if (!isRotated()) {
    cv::Rect_<int> const rect(static_cast<int>(std::floor((center.first - width / 2.0f) * cols)),
                              static_cast<int>(std::floor((center.second - height / 2.0f) * rows)),
                              static_cast<int>(std::floor(width * cols)),
                              static_cast<int>(std::floor(height * rows)));
    return ip::regionOfInterest(image, rect);
  }
  // Rotated boxes are cut through pixelBox, which floors the centre rather than the corner.
  return uprightRoi(image);
}

cv::Mat OrientedBox::uprightRoi(cv::Mat const& image) const {
  // Written so that NaN sizes take this branch too.
  if (!(width > 0.0f) || !(height > 0.0f)) {
    // An empty Mat signals a zero, negative or NaN size instead of throwing.
    return cv::Mat();
  }
  // Only the image part of the returned pair is kept.
  return ip::regionOfInterest(image, pixelBox(image), 1.0f).first;
}

cv::RotatedRect OrientedBox::pixelBox(cv::Mat const& image) const {
  float const cols = static_cast<float>(image.cols);
  float const rows = static_cast<float>(image.rows);
  return cv::RotatedRect(
      cv::Point2f(std::floor(cols * center.first), std::floor(rows * center.second)),
      cv::Size2f(std::floor(cols * width), std::floor(rows * height)), angle);
}

// Works in fractional coordinates, so the result is in image-relative units, not pixels.
cv::Rect_<float> OrientedBox::boundingRectangle() const {
  return ip::boundingRectFloat(
      cv::RotatedRect(cv::Point2f(center.first, center.second), cv::Size2f(width, height), angle));
}

}  // namespace detail

// --- RectangularImageRegion ---------------------------------------------------

RectangularImageRegion::RectangularImageRegion(std::string const& segmenter, int localIndex,
                                               int globalIndex, RegionPoint const& upperLeft,
                                               float width, float height)
    : ImageRegion(RECTANGULAR_REGION, segmenter, localIndex, globalIndex),
      box_(_boxFromUpperLeft(upperLeft, width, height)) {}

// Unlike the corner constructor, this one keeps a normalised angle, so the box may be rotated.
RectangularImageRegion::RectangularImageRegion(std::string const& segmenter, int localIndex,
                                               int globalIndex, RegionPoint const& center,
                                               float width, float height, float angle)
    : ImageRegion(RECTANGULAR_REGION, segmenter, localIndex, globalIndex),
      box_(_boxAboutCenter(center, width, height, angle)) {}

// Default constructors leave the type UNKNOWN_REGION, which setRegionType cannot later restore
// once changed.
RectangularImageRegion::RectangularImageRegion(std::string const& segmenter, int localIndex,
                                               int globalIndex)
    : ImageRegion(UNKNOWN_REGION, segmenter, localIndex, globalIndex) {}

// Returns a raw heap pointer that the caller owns and must delete.
RectangularImageRegion* RectangularImageRegion::clone() const {
  return new RectangularImageRegion(*this);
}

// Only RECTANGULAR_REGION is accepted. Any other value throws and leaves the current type
// untouched.
void RectangularImageRegion::setRegionType(RegionType const& type) {
  if (type != RECTANGULAR_REGION) {
    _illegalRegionType("RectangularImageRegion", _typeSuffix(type));
  }
  regionType_ = type;
}

cv::Mat RectangularImageRegion::getRoi(cv::Mat const& image) const { return box_.roi(image); }

cv::Rect_<float> RectangularImageRegion::getBoundingRectangle() const {
  return box_.boundingRectangle();
}

// --- CircularImageRegion ------------------------------------------------------

CircularImageRegion::CircularImageRegion(std::string const& segmenter, int localIndex,
                                         int globalIndex, RegionPoint const& center, float radius)
    : ImageRegion(CIRCULAR_REGION, segmenter, localIndex, globalIndex),
      center_(center),
      radius_(radius) {}

CircularImageRegion::CircularImageRegion(std::string const& segmenter, int localIndex,
                                         int globalIndex)
    : ImageRegion(UNKNOWN_REGION, segmenter, localIndex, globalIndex) {}

CircularImageRegion* CircularImageRegion::clone() const { return new CircularImageRegion(*this); }

void CircularImageRegion::setRegionType(RegionType const& type) {
  if (type != CIRCULAR_REGION) {
    _illegalRegionType("CircularImageRegion");
  }
  regionType_ = type;
}

// Always throws. The [[noreturn]] helper lets the function end without a return statement.
cv::Mat CircularImageRegion::getRoi(cv::Mat const&) const {
  _notImplemented("CircularImageRegion", "getRoi");
}

cv::Rect_<float> CircularImageRegion::getBoundingRectangle() const {
  _notImplemented("CircularImageRegion", "getBoundingRectangle");
}

// --- PolygonalImageRegion -----------------------------------------------------

PolygonalImageRegion::PolygonalImageRegion(std::string const& segmenter, int localIndex,
                                           int globalIndex, std::vector<RegionPoint> const& points)
    : ImageRegion(POLYGONAL_REGION, segmenter, localIndex, globalIndex), points_(points) {}

PolygonalImageRegion::PolygonalImageRegion(std::string const& segmenter, int localIndex,
                                           int globalIndex)
    : ImageRegion(UNKNOWN_REGION, segmenter, localIndex, globalIndex) {}

PolygonalImageRegion* PolygonalImageRegion::clone() const {
  return new PolygonalImageRegion(*this);
}

void PolygonalImageRegion::setRegionType(RegionType const& type) {
  if (type != POLYGONAL_REGION) {
    _illegalRegionType("PolygonalImageRegion");
  }
  regionType_ = type;
}

cv::Mat PolygonalImageRegion::getRoi(cv::Mat const&) const {
  _notImplemented("PolygonalImageRegion", "getRoi");
}

cv::Rect_<float> PolygonalImageRegion::getBoundingRectangle() const {
  _notImplemented("PolygonalImageRegion", "getBoundingRectangle");
}

// --- FaceImageRegion ----------------------------------------------------------

FaceImageRegion::FaceImageRegion(std::string const& segmenter, int localIndex, int globalIndex,
                                 RegionPoint const& upperLeft, float width, float height,
                                 RegionType const& type)
    : ImageRegion(UNKNOWN_REGION, segmenter, localIndex, globalIndex),
      box_(_boxFromUpperLeft(upperLeft, width, height)) {
  // The base starts as UNKNOWN_REGION, and this call validates `type`. A non-face type throws from
  // the constructor, so no object is created.
  setRegionType(type);
}

FaceImageRegion::FaceImageRegion(std::string const& segmenter, int localIndex, int globalIndex,
                                 RegionPoint const& center, float width, float height, float angle,
                                 RegionType const& type)
    : ImageRegion(UNKNOWN_REGION, segmenter, localIndex, globalIndex),
      box_(_boxAboutCenter(center, width, height, angle)) {
  setRegionType(type);
}

// Unlike the positioned constructors, this one performs no type check and stays UNKNOWN_REGION.
FaceImageRegion::FaceImageRegion(std::string const& segmenter, int localIndex, int globalIndex)
    : ImageRegion(UNKNOWN_REGION, segmenter, localIndex, globalIndex) {}

FaceImageRegion* FaceImageRegion::clone() const { return new FaceImageRegion(*this); }

void FaceImageRegion::setRegionType(RegionType const& type) {
  if (!_isFaceType(type)) {
    _illegalRegionType("FaceImageRegion", _typeSuffix(type));
  }
  regionType_ = type;
}

cv::Mat FaceImageRegion::getRoi(cv::Mat const& image) const { return box_.roi(image); }

cv::Rect_<float> FaceImageRegion::getBoundingRectangle() const { return box_.boundingRectangle(); }

// Normalised like the constructor, so 720 becomes 0 and the face is then cut on the upright path.
void FaceImageRegion::setAngle(float angle) { box_.angle = _normalisedAngle(angle); }

void FaceImageRegion::setLeftEye(RegionPoint const& center, float width, float height,
                                 float angle) {
  // Eye boxes are stored exactly as given, and their angles are not normalised the way the face's
  // own angle is.
  leftEye_ = {center, width, height, angle};
}

void FaceImageRegion::setRightEye(RegionPoint const& center, float width, float height,
                                  float angle) {
  rightEye_ = {center, width, height, angle};
}

}  // namespace qor::algorithms::segmentation

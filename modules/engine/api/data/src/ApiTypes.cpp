/*
 * Constructors and geometry helpers of the shared API value types. Rectangle stores a center, a
 * size and an angle. Its corner-based constructors convert to the center form, and the upper-left
 * getters convert back, but only for upright rectangles; otherwise they throw INVALID_ARGUMENT.
 * Face builds on Rectangle and defaults its type to FACE_2.
 */
#include "qor/tessiv/api/data/ApiTypes.hpp"

#include <cmath>

#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::api {

namespace {

using error_handling::TessivException;

// The single-precision value nearest to 1e-6: a smaller angle is upright.
constexpr float kUprightAngle = 1e-6f;

// Throws with the caller's message for a rotated rectangle, because the corner formulas in the
// getters ignore the angle.
void _requireUpright(Rectangle const& rectangle, char const* text) {
  if (rectangle.isRotated()) {
    throw TessivException(error_handling::INVALID_ARGUMENT, text);
  }
}

}  // namespace

// hasCustomId tells an absent id apart from a real id of 0, since both forms store a number.
ImageAlias::ImageAlias(std::string const& fileUri)
    : fileUri(fileUri), customId(0), hasCustomId(false) {}

ImageAlias::ImageAlias(std::string const& fileUri, unsigned long long const& customId)
    : fileUri(fileUri), customId(customId), hasCustomId(true) {}

ImageRegion::~ImageRegion() = default;

// The corner becomes a center: x 10 with width 4 gives centerX 12, and the angle is 0.
Rectangle::Rectangle(float x, float y, float width, float height)
    : Rectangle(x + width * 0.5f, y + height * 0.5f, width, height, 0.0f) {}

Rectangle::Rectangle(float centerX, float centerY, float width, float height, float angle)
    : centerX(centerX), centerY(centerY), width(width), height(height), angle(angle) {}

Rectangle::~Rectangle() = default;

// fabs makes negative angles count like positive ones: 5e-7 is upright, -2e-6 is rotated.
bool Rectangle::isRotated() const { return std::fabs(angle) > kUprightAngle; }

float Rectangle::getUpperLeftX() const {
  _requireUpright(*this, "Rectangle::getUpperLeftX is not implemented for angle != 0");
  // Inverse of the corner constructor: centerX 12 with width 4 gives 10.
  return centerX + width * -0.5f;
}

float Rectangle::getUpperLeftY() const {
  _requireUpright(*this, "Rectangle::getUpperLeftY is not implemented for angle != 0");
  return centerY + height * -0.5f;
}

Face::Face(float x, float y, float width, float height)
    : Face(x, y, width, height, FaceType::FACE_2) {}

Face::Face(float centerX, float centerY, float width, float height, float angle)
    : Face(centerX, centerY, width, height, angle, FaceType::FACE_2) {}

// Forwards to Rectangle's corner constructor, so the corner-to-center conversion happens there.
Face::Face(float x, float y, float width, float height, FaceType faceType)
    : Rectangle(x, y, width, height), faceType(faceType) {}

Face::Face(float centerX, float centerY, float width, float height, float angle, FaceType faceType)
    : Rectangle(centerX, centerY, width, height, angle), faceType(faceType) {}

Face::~Face() = default;

ImageProperties::ImageProperties(ExifOrientation const& exifOrientation,
                                 bool const& convertToGrayscale)
    : exifOrientation(exifOrientation), convertToGrayscale(convertToGrayscale) {}

}  // namespace qor::tessiv::api

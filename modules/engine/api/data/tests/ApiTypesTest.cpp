/*
 * Tests the region and value types of the API. With four floats a Rectangle is given by its
 * upper-left corner and size; a fifth float makes the first two its centre and adds an angle. The
 * upper-left accessors throw for a rotated rectangle. Faces default to a type, and aliases and
 * image properties store what they are given. cornerRefusal calls an accessor through a
 * member-function pointer, so both accessors can be checked the same way.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "qor/tessiv/api/data/ApiTypes.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::api {
namespace {

using error_handling::TessivException;

// The corner accessor's status and text, or "" when it answers.
std::string cornerRefusal(float (Rectangle::*accessor)() const, Rectangle const& rectangle) {
  // Returns the status code and description of a TessivException; any other exception passes
  // through to the test.
  try {
    (rectangle.*accessor)();
    return "";
  } catch (TessivException const& error) {
    return std::to_string(error.statusCode()) + " " + error.description();
  }
}

TEST(ApiRegions, FourNumbersAreTheCornerFiveTheCentre) {
  // Corner (0.1, 0.2) with size 0.4 × 0.6 gives the centre (0.1 + 0.2, 0.2 + 0.3) = (0.3, 0.5) and
  // angle 0.
  const Rectangle corner(0.1f, 0.2f, 0.4f, 0.6f);
  EXPECT_FLOAT_EQ(corner.centerX, 0.3f);
  EXPECT_FLOAT_EQ(corner.centerY, 0.5f);
  EXPECT_EQ(corner.angle, 0.0f);
  EXPECT_FALSE(corner.isRotated());
  EXPECT_FLOAT_EQ(corner.getUpperLeftX(), 0.1f);
  EXPECT_FLOAT_EQ(corner.getUpperLeftY(), 0.2f);

  // The first two numbers are now the centre, so the upper-left x is 0.1 − 0.4 / 2 = −0.1.
  const Rectangle centre(0.1f, 0.2f, 0.4f, 0.6f, 0.0f);
  EXPECT_EQ(centre.centerX, 0.1f);
  EXPECT_EQ(centre.centerY, 0.2f);
  EXPECT_FLOAT_EQ(centre.getUpperLeftX(), -0.1f);
}

struct AngleCase {
  float angle;
  bool rotated;
};

TEST(ApiRegions, RotatedOnlyBeyondAMillionthOfADegree) {
  // Angles whose size is at most 1e-6 count as unrotated in both directions. The next float above
  // 1e-6 already counts as rotated, so the bound is inclusive.
  const std::vector<AngleCase> cases = {
      {0.0f, false},
      {0.000001f, false},
      {-1e-6f, false},
      {0.0000005f, false},
      {std::nextafter(1e-6f, 1.0f), true},
      {-0.5f, true},
      {0.1f, true},
  };
  for (auto const& c : cases) {
    // Centre 0.5 with size 0.2 puts the unrotated upper-left corner at 0.5 − 0.1 = 0.4 on both
    // axes.
    const Rectangle rectangle(0.5f, 0.5f, 0.2f, 0.2f, c.angle);
    EXPECT_EQ(rectangle.isRotated(), c.rotated) << c.angle;
    if (c.rotated) {
      EXPECT_EQ(cornerRefusal(&Rectangle::getUpperLeftX, rectangle),
                "100 Rectangle::getUpperLeftX is not implemented for angle != 0");
      EXPECT_EQ(cornerRefusal(&Rectangle::getUpperLeftY, rectangle),
                "100 Rectangle::getUpperLeftY is not implemented for angle != 0");
    } else {
      EXPECT_FLOAT_EQ(rectangle.getUpperLeftX(), 0.4f) << c.angle;
      EXPECT_FLOAT_EQ(rectangle.getUpperLeftY(), 0.4f) << c.angle;
    }
  }
}

TEST(ApiRegions, FacesDefaultToTypeTwoAndAnIntegerIsAnAngle) {
  const Face plain(0.1f, 0.2f, 0.4f, 0.6f);
  EXPECT_EQ(plain.faceType, FaceType::FACE_2);
  EXPECT_EQ(plain.angle, 0.0f);
  EXPECT_FLOAT_EQ(plain.centerX, 0.3f);

  // An explicit FaceType keeps the four-number corner form.
  const Face frontal(0.1f, 0.2f, 0.4f, 0.6f, FaceType::FACE_0);
  EXPECT_EQ(frontal.faceType, FaceType::FACE_0);
  EXPECT_FLOAT_EQ(frontal.centerY, 0.5f);
  EXPECT_FALSE(frontal.isRotated());

  // A fifth integer converts to the angle of the centre form.
  const Face turned(0.1f, 0.2f, 0.4f, 0.6f, 1);
  EXPECT_EQ(turned.angle, 1.0f);
  EXPECT_EQ(turned.centerX, 0.1f);
  EXPECT_EQ(turned.faceType, FaceType::FACE_2);

  // A type cast from 7 is stored unchanged.
  const Face typed(0.5f, 0.5f, 0.2f, 0.2f, 30.0f, static_cast<FaceType>(7));
  EXPECT_EQ(static_cast<unsigned>(typed.faceType), 7u);

  // Both casts succeed, so a Face is a Rectangle and can be held as a shared ImageRegion.
  std::shared_ptr<ImageRegion> region = std::make_shared<Face>(plain);
  EXPECT_NE(dynamic_cast<Rectangle*>(region.get()), nullptr);
  EXPECT_NE(dynamic_cast<Face*>(region.get()), nullptr);
}

TEST(ApiValues, AliasCustomIdOnlyWhenGiven) {
  const ImageAlias plain("file:///alias.jpg");
  EXPECT_EQ(plain.fileUri, "file:///alias.jpg");
  EXPECT_EQ(plain.customId, 0u);
  EXPECT_FALSE(plain.hasCustomId);

  // Passing 0 explicitly sets hasCustomId. The flag, not the value, tells whether an id was given.
  const ImageAlias withId("file:///alias.jpg", 0);
  EXPECT_EQ(withId.customId, 0u);
  EXPECT_TRUE(withId.hasCustomId);

  const ImageProperties properties(ExifOrientation::RIGHT_TOP, true);
  EXPECT_EQ(properties.exifOrientation, ExifOrientation::RIGHT_TOP);
  EXPECT_TRUE(properties.convertToGrayscale);
}

}  // namespace
}  // namespace qor::tessiv::api

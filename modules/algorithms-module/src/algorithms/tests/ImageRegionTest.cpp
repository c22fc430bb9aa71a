/*
 * Tests the segmentation image regions, all in relative coordinates: rectangular, circular,
 * polygonal and face regions. Rectangles are built from an upper-left corner or from a centre and
 * angle, and their angles are reduced by whole turns. They cut their pixels from an image, sharing
 * them when upright and copying them when turned. Each class accepts only its own region types;
 * face regions add eye boxes with their own cut-outs. clone copies the dynamic type in full.
 */
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "qor/algorithms/segmentation/ImageRegion.hpp"

namespace {

using namespace qor::algorithms::segmentation;

TEST(RectangularImageRegion, CornerAndCentreConstructors) {
  // Corner (0.1, 0.2) with width 0.4 and height 0.2 gives centre (0.1 + 0.2, 0.2 + 0.1) = (0.3,
  // 0.3); without an angle the region is unrotated.
  RectangularImageRegion const fromCorner("S", 1, 2, {0.1f, 0.2f}, 0.4f, 0.2f);
  EXPECT_FLOAT_EQ(fromCorner.getCenter().first, 0.3f);
  EXPECT_FLOAT_EQ(fromCorner.getCenter().second, 0.3f);
  EXPECT_EQ(fromCorner.getAngle(), 0.0f);
  EXPECT_FALSE(fromCorner.isRotated());
  EXPECT_FLOAT_EQ(fromCorner.getUpperLeft().first, 0.1f);
  EXPECT_FLOAT_EQ(fromCorner.getUpperLeft().second, 0.2f);
  EXPECT_EQ(fromCorner.getRegionType(), RECTANGULAR_REGION);

  struct Case {
    float given, stored;
  };
  // Angles are reduced by whole turns and keep their sign: 400 to 40, -400 to -40, 390 to 30 and
  // 360 to 0, while -30 already lies within a turn. The centre is not affected.
  for (auto const [given, stored] :
       {Case{400, 40}, Case{-400, -40}, Case{-30, -30}, Case{390, 30}, Case{360, 0}}) {
    RectangularImageRegion const r("S", 0, 0, {0.5f, 0.5f}, 0.2f, 0.2f, given);
    EXPECT_FLOAT_EQ(r.getAngle(), stored) << given;
    EXPECT_FLOAT_EQ(r.getCenter().first, 0.5f);
  }
}

TEST(RectangularImageRegion, GetRoi) {
  cv::Mat image(480, 640, CV_8UC3, cv::Scalar(1, 2, 3));
  RectangularImageRegion const whole("S", 0, 0, {0.5f, 0.5f}, 1.0f, 1.0f, 0.0f);
  cv::Mat const all = whole.getRoi(image);
  EXPECT_EQ(all.size(), cv::Size(640, 480));
  // A whole-image region cuts the full 640 by 480 pixels and points at the image's own bytes.
  EXPECT_EQ(all.data, image.data);  // shares the pixels

  // A tiny angle takes the upright path, which keeps sharing.
  RectangularImageRegion const nearlyUpright("S", 0, 0, {0.5f, 0.5f}, 0.5f, 0.5f, 0.0000005f);
  cv::Mat const quarter = nearlyUpright.getRoi(image);
  // Half of 640 by 480 is 320 by 240. Centred, it starts at column 160, row 120, and ptr takes the
  // row first.
  EXPECT_EQ(quarter.size(), cv::Size(320, 240));
  EXPECT_EQ(quarter.data, image.ptr(120, 160));

  RectangularImageRegion const flat("S", 0, 0, {0.5f, 0.5f}, 0.0f, 0.5f, 30.0f);
  // A region of zero width yields an empty cut, even when turned.
  EXPECT_TRUE(flat.getRoi(image).empty());

  RectangularImageRegion const rotated("S", 0, 0, {0.5f, 0.5f}, 0.25f, 0.25f, 90.0f);
  cv::Mat const turned = rotated.getRoi(image);
  // A quarter of each side gives 160 by 120, not swapped by the 90-degree turn, and the turned cut
  // is a copy.
  EXPECT_EQ(turned.size(), cv::Size(160, 120));
  EXPECT_NE(turned.data, image.data);

  RectangularImageRegion const outside("S", 0, 0, {3.0f, 3.0f}, 0.5f, 0.5f, 0.0f);
  // A centre at (3, 3) lies outside the image, and the cut is refused.
  EXPECT_THROW(outside.getRoi(image), std::invalid_argument);
}

TEST(RectangularImageRegion, BoundingRectangle) {
  cv::Rect_<float> const upright =
      RectangularImageRegion("S", 0, 0, {0.5f, 0.5f}, 0.2f, 0.2f, 0.0f).getBoundingRectangle();
  // The test pins the upright box at 0.40005 and 0.1999, slightly inside the exact 0.4 and 0.2.
  EXPECT_NEAR(upright.x, 0.40005f, 1e-6);
  EXPECT_NEAR(upright.y, 0.40005f, 1e-6);
  EXPECT_NEAR(upright.width, 0.1999f, 1e-6);
  EXPECT_NEAR(upright.height, 0.1999f, 1e-6);
  cv::Rect_<float> const turned =
      RectangularImageRegion("S", 0, 0, {0.5f, 0.5f}, 0.4f, 0.2f, 90.0f).getBoundingRectangle();
  // Turned by 90 degrees, width 0.4 and height 0.2 span 0.2 across and 0.4 down, so x = 0.5 - 0.1
  // and y = 0.5 - 0.2.
  EXPECT_NEAR(turned.x, 0.4f, 1e-6);
  EXPECT_NEAR(turned.y, 0.3f, 1e-6);
  EXPECT_NEAR(turned.width, 0.2f, 1e-6);
  EXPECT_NEAR(turned.height, 0.4f, 1e-6);
}

TEST(ImageRegion, SetRegionTypeAcceptsOnlyItsOwnTypes) {
  // Kind 1 is rectangular, 2 circular, 3 polygonal and any other kind a face region.
  auto const make = [](int kind) -> std::unique_ptr<ImageRegion> {
    switch (kind) {
      case 1:
        return std::make_unique<RectangularImageRegion>("S", 0, 0, RegionPoint{0, 0}, 1.0f, 1.0f);
      case 2:
        return std::make_unique<CircularImageRegion>("S", 0, 0, RegionPoint{0.5f, 0.5f}, 0.1f);
      case 3:
        return std::make_unique<PolygonalImageRegion>("S", 0, 0, std::vector<RegionPoint>{});
      default:
        return std::make_unique<FaceImageRegion>("S", 0, 0, RegionPoint{0, 0}, 1.0f, 1.0f,
                                                 FACE_REGION_0);
    }
  };
  // Only the rectangle and face messages include the refused number.
  auto const refusal = [](int kind, int type) -> std::string {
    switch (kind) {
      case 1:
        return "RectangularImageRegion::setRegionType Illegal region type! (" +
               std::to_string(type) + ")";
      case 2:
        return "CircularImageRegion::setRegionType Illegal region type!";
      case 3:
        return "PolygonalImageRegion::setRegionType Illegal region type!";
      default:
        return "FaceImageRegion::setRegionType Illegal region type! (" + std::to_string(type) + ")";
    }
  };
  for (int kind = 1; kind <= 4; ++kind) {
    for (int type = -1; type <= 7; ++type) {
      SCOPED_TRACE("class " + std::to_string(kind) + " type " + std::to_string(type));
      auto region = make(kind);
      RegionType const before = region->getRegionType();
      // The first three classes take only the type equal to their kind number, and face regions
      // take 4 to 6. Every other value from -1 to 7 must throw and leave the type unchanged.
      bool const accepted = kind == 4 ? (type >= 4 && type <= 6) : type == kind;
      if (accepted) {
        region->setRegionType(static_cast<RegionType>(type));
        EXPECT_EQ(region->getRegionType(), type);
      } else {
        EXPECT_THAT([&] { region->setRegionType(static_cast<RegionType>(type)); },
                    testing::ThrowsMessage<std::runtime_error>(refusal(kind, type)));
        EXPECT_EQ(region->getRegionType(), before);
      }
    }
  }
  EXPECT_THAT(
      [] {
        // Constructing a face region with type 3 fails with setRegionType's own message, so the
        // constructor applies the same check.
        FaceImageRegion("S", 0, 0, RegionPoint{0, 0}, 1.0f, 1.0f, POLYGONAL_REGION);
      },
      testing::ThrowsMessage<std::runtime_error>(
          "FaceImageRegion::setRegionType Illegal region type! (3)"));
  EXPECT_THAT(
      [] {
        // The overload taking an angle checks the type too, and type 0 is refused.
        FaceImageRegion("S", 0, 0, RegionPoint{0, 0}, 1.0f, 1.0f, 10.0f, UNKNOWN_REGION);
      },
      testing::ThrowsMessage<std::runtime_error>(
          "FaceImageRegion::setRegionType Illegal region type! (0)"));
}

TEST(ImageRegion, CirclesAndPolygonsHaveNoPixels) {
  cv::Mat const image(10, 10, CV_8UC1);
  CircularImageRegion const circle("S", 0, 0, {0.5f, 0.5f}, 0.1f);
  PolygonalImageRegion const polygon("S", 0, 0, {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.5f, 0.9f}});
  std::vector<std::pair<std::function<void()>, std::string>> const cases = {
      {[&] { circle.getRoi(image); }, "CircularImageRegion::getRoi function not implemented yet"},
      {[&] { circle.getBoundingRectangle(); },
       "CircularImageRegion::getBoundingRectangle function not implemented yet"},
      {[&] { polygon.getRoi(image); }, "PolygonalImageRegion::getRoi function not implemented yet"},
      {[&] { polygon.getBoundingRectangle(); },
       "PolygonalImageRegion::getBoundingRectangle function not implemented yet"},
  };
  for (auto const& [call, text] : cases) {
    EXPECT_THAT(call, testing::ThrowsMessage<std::runtime_error>(text));
  }
}

TEST(FaceImageRegion, EyesAndAngles) {
  FaceImageRegion face("F", 3, 10001, {0.2f, 0.2f}, 0.4f, 0.4f, FACE_REGION_1);
  // Eyes that were never set report centre (-1, -1), sizes of -1 and angle 0.
  EXPECT_EQ(face.getLeftEyeCenter(), (RegionPoint{-1.0f, -1.0f}));
  EXPECT_EQ(face.getLeftEyeWidth(), -1.0f);
  EXPECT_EQ(face.getLeftEyeHeight(), -1.0f);
  EXPECT_EQ(face.getLeftEyeAngle(), 0.0f);
  EXPECT_EQ(face.getRightEyeCenter(), (RegionPoint{-1.0f, -1.0f}));

  face.setLeftEye({0.3f, 0.3f}, 0.05f, 0.02f, 400.0f);  // eye angles stay as given
  EXPECT_EQ(face.getLeftEyeAngle(), 400.0f);
  EXPECT_EQ(face.getRightEyeWidth(), -1.0f);
  // Unlike eye angles, the face angle is reduced: -370 becomes -10, which counts as rotated.
  face.setAngle(-370.0f);
  EXPECT_FLOAT_EQ(face.getAngle(), -10.0f);
  EXPECT_TRUE(face.isRotated());
}

TEST(FaceImageRegion, EyeCutOutsAndPixelRectangle) {
  cv::Mat image(200, 400, CV_8UC1);
  for (int y = 0; y < image.rows; ++y) {
    for (int x = 0; x < image.cols; ++x) image.at<std::uint8_t>(y, x) = (x + 3 * y) % 256;
  }
  FaceImageRegion face("F", 0, 10001, {0.5f, 0.5f}, 0.5f, 0.5f, 10.0f, FACE_REGION_0);
  cv::RotatedRect const pixels = face.getPixelRectangle(image);
  // The relative centre and size scale by 400 columns and 200 rows: centre (200, 100), size 200 by
  // 100, with the angle passed through.
  EXPECT_EQ(pixels.center, cv::Point2f(200, 100));
  EXPECT_EQ(pixels.size, cv::Size2f(200, 100));
  EXPECT_EQ(pixels.angle, 10.0f);

  // Eyes never set have no cut-out.
  EXPECT_TRUE(face.getLeftEyeRoi(image).empty());
  EXPECT_TRUE(face.getRightEyeRoi(image).empty());

  // Centre and size floored: (0.2 x 400, 0.3 x 200) = (80, 60), 0.1 x 400 =
  // 40 by 0.15 x 200 = 30; upright eyes are the pixels of that box.
  face.setLeftEye({0.2f, 0.3f}, 0.1f, 0.15f, 0.0f);
  cv::Mat const left = face.getLeftEyeRoi(image);
  ASSERT_EQ(left.size(), cv::Size(40, 30));
  // The box corner is the centre minus half the size: (80 - 20, 60 - 15) = (60, 45).
  EXPECT_EQ(cv::norm(left, image(cv::Rect(60, 45, 40, 30)), cv::NORM_INF), 0.0);
  EXPECT_TRUE(face.getRightEyeRoi(image).empty());

  // A turned eye is cut out upright at its own size.
  face.setRightEye({0.7f, 0.3f}, 0.1f, 0.15f, 90.0f);
  EXPECT_EQ(face.getRightEyeRoi(image).size(), cv::Size(40, 30));

  face.setRightEye({0.7f, 0.3f}, 0.1f, 0.0f, 0.0f);
  // An eye of zero height yields an empty cut.
  EXPECT_TRUE(face.getRightEyeRoi(image).empty());
  face.setRightEye({5.0f, 5.0f}, 0.1f, 0.1f, 0.0f);
  // An eye centred at (5, 5) lies outside the image, and its cut is refused.
  EXPECT_THROW(face.getRightEyeRoi(image), std::invalid_argument);
}

TEST(ImageRegion, CloneIsADeepCopyOfTheDynamicType) {
  PolygonalImageRegion const empty("Poly", 4, 17, {});
  // Cloning through a base reference must still yield a PolygonalImageRegion that keeps its empty
  // polygon, its type, its segmenter name and both indices.
  std::unique_ptr<ImageRegion const> const copy(static_cast<ImageRegion const&>(empty).clone());
  auto const* polygon = dynamic_cast<PolygonalImageRegion const*>(copy.get());
  ASSERT_NE(polygon, nullptr);
  EXPECT_TRUE(polygon->getPolygon().empty());
  EXPECT_EQ(polygon->getRegionType(), POLYGONAL_REGION);
  EXPECT_EQ(polygon->getSegmenter(), "Poly");
  EXPECT_EQ(polygon->getLocalIndex(), 4);
  EXPECT_EQ(polygon->getGlobalIndex(), 17);

  FaceImageRegion face("F", 1, 2, {0.5f, 0.5f}, 0.2f, 0.3f, 15.0f, FACE_REGION_2);
  face.setRightEye({0.6f, 0.4f}, 0.1f, 0.05f, 5.0f);
  std::unique_ptr<FaceImageRegion> const faceCopy(face.clone());
  // Clearing the original's eye after cloning shows that the copy holds its own eye data.
  face.setRightEye({0, 0}, 0, 0, 0);
  EXPECT_EQ(faceCopy->getRightEyeCenter(), (RegionPoint{0.6f, 0.4f}));
  EXPECT_EQ(faceCopy->getAngle(), 15.0f);
  EXPECT_EQ(faceCopy->getRegionType(), FACE_REGION_2);
}

}  // namespace

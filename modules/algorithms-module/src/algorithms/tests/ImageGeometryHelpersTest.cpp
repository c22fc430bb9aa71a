#include <cmath>
#include <stdexcept>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/ip/ImageGeometry.hpp"
#include "qor/algorithms/ip/ImageGeometryHelpers.hpp"

namespace {

using namespace qor::algorithms;

TEST(ImageGeometryHelpers, TransformedIntegerPointsAreTruncated) {
  cv::Mat_<double> const shift = (cv::Mat_<double>(2, 3) << 1, 0, 0.9, 0, 1, -0.9);
  EXPECT_EQ(ip::transformPoint<int>(shift, cv::Point(3, 4)), cv::Point(3, 3));
  EXPECT_EQ(ip::transformPoint<int>(shift, cv::Point(-3, -4)), cv::Point(-2, -4));
}

TEST(ImageGeometryHelpers, AngleFromTransformIsTheRotationOfTheMatrix) {
  for (double const angle : {0.0, 30.0, -45.0, 170.0}) {
    cv::Mat_<double> const M = cv::getRotationMatrix2D(cv::Point2f(7, 3), angle, 2.0);
    // getRotationMatrix2D turns counter-clockwise on the screen: its
    // element (1, 0) is minus the sine.
    EXPECT_NEAR(ip::angleFromTransform(M), -angle, 1e-9) << angle;
  }
}

TEST(ImageGeometryHelpers, RectanglesTurnAboutTheirCentre) {
  struct RectCase {
    cv::Rect_<float> box;
    float angle;
    cv::Point2f center;
  };
  // clang-format off
  RectCase const cases[] = {
      {{10, 20, 5, 7},         0,   {12.5f, 23.5f}},
      {{-1.5f, 2.25f, 3, 0.5f}, -90, {0.0f, 2.5f}},
      {{0, 0, 0, 0},           45,  {0.0f, 0.0f}},
  };
  // clang-format on
  for (RectCase const& c : cases) {
    cv::RotatedRect const turned = ip::cvtRectToRotatedRect(c.box, c.angle);
    EXPECT_EQ(turned.center, c.center) << c.box;
    EXPECT_EQ(turned.size, c.box.size()) << c.box;
    EXPECT_EQ(turned.angle, c.angle) << c.box;
  }
  // The integer form gives the same rectangle as its float copy.
  cv::RotatedRect const fromInt = ip::cvtRectToRotatedRect(cv::Rect(-3, 4, 7, 9), 30.0f);
  EXPECT_EQ(fromInt.center, cv::Point2f(0.5f, 8.5f));
  EXPECT_EQ(fromInt.size, cv::Size2f(7, 9));
  EXPECT_EQ(fromInt.angle, 30.0f);
}

TEST(ImageGeometryHelpers, FitAxisRectIsUprightInTheRotatedFrame) {
  // Without rotation: the integer bounding box of the points.
  std::vector<cv::Point> const square = {{10, 20}, {30, 20}, {30, 60}, {10, 60}};
  cv::RotatedRect const upright = ip::fitAxisRect(square, cv::Mat_<double>::eye(2, 3));
  EXPECT_EQ(upright.center, cv::Point2f(20.5f, 40.5f));
  EXPECT_EQ(upright.size, cv::Size2f(21, 41));
  EXPECT_EQ(upright.angle, 0.0f);

  // A rectangle turned by 30 degrees about (100, 100): fitted in the frame
  // that turns it back, it keeps its centre and size and gets the angle.
  cv::RotatedRect const turned(cv::Point2f(100, 100), cv::Size2f(80, 40), 30);
  cv::Point2f corners[4];
  turned.points(corners);
  std::vector<cv::Point> points;
  for (cv::Point2f const& c : corners) points.emplace_back(cvRound(c.x), cvRound(c.y));
  cv::Mat_<double> const M = cv::getRotationMatrix2D(turned.center, 30.0, 1.0);
  cv::RotatedRect const fitted = ip::fitAxisRect(points, M);
  EXPECT_NEAR(fitted.angle, 30.0f, 1e-4);
  EXPECT_NEAR(fitted.center.x, 100.0f, 1.5f);
  EXPECT_NEAR(fitted.center.y, 100.0f, 1.5f);
  EXPECT_NEAR(fitted.size.width, 81.0f, 2.0f);
  EXPECT_NEAR(fitted.size.height, 41.0f, 2.0f);
}

TEST(ImageGeometryHelpers, PanoramaTilesSpreadFromEndToEnd) {
  struct TileCase {
    cv::Size size;  // columns x rows
    bool roundDown;
    int maxTiles;
    std::vector<int> offsets;  // along the long side
  };
  // clang-format off
  TileCase const cases[] = {
      {{3500, 1000}, true,  0, {0, 1250, 2500}},
      {{3500, 1000}, false, 0, {0, 625, 1250, 1875, 2500}},
      {{3500, 1000}, true,  4, {0, 1250, 2500}},
      {{3500, 1000}, false, 4, {0, 1250, 2500}},
      {{1000, 3500}, true,  0, {0, 1250, 2500}},
      {{1120, 224},  true,  5, {0, 224, 448, 672, 896}},
      {{500, 500},   true,  5, {0}},
      {{2500, 1000}, true,  5, {750}},
  };
  // clang-format on
  for (TileCase const& c : cases) {
    cv::Mat const image(c.size, CV_8UC1, cv::Scalar(0));
    std::vector<cv::Mat> const tiles = ip::tilePanoramaImage(image, c.roundDown, c.maxTiles);
    ASSERT_EQ(tiles.size(), c.offsets.size()) << c.size << " " << c.roundDown << c.maxTiles;
    int const side = std::min(c.size.width, c.size.height);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      cv::Size whole;
      cv::Point offset;
      tiles[i].locateROI(whole, offset);
      EXPECT_EQ(tiles[i].size(), cv::Size(side, side));
      EXPECT_EQ(c.size.width > c.size.height ? offset.x : offset.y, c.offsets[i]) << i;
      EXPECT_EQ(tiles[i].data, image.data + offset.y * image.step + offset.x)
          << "tiles share the image's pixels";
    }
  }
  EXPECT_TRUE(ip::tilePanoramaImage(cv::Mat(0, 10, CV_8UC1), true, 5).empty());
}

TEST(ImageGeometryHelpers, PanoramaTilesBeyondTheEndsAreClamped) {
  cv::Mat const image(100, 400, CV_8UC1, cv::Scalar(0));
  // Starts -250, -50, 150, 350: those beyond the ends are clamped, so two repeat.
  std::vector<int> offsets;
  for (cv::Mat const& tile : ip::extractPanoramaTiles(image, 200, 4, true, 100)) {
    cv::Size whole;
    cv::Point offset;
    tile.locateROI(whole, offset);
    offsets.push_back(offset.x);
  }
  EXPECT_EQ(offsets, (std::vector<int>{0, 0, 150, 300}));
  EXPECT_TRUE(ip::extractPanoramaTiles(image, 200, 0, true, 100).empty());
}

TEST(ImageGeometryHelpers, ConvexHullMaskScalesTheHullAboutItsMean) {
  std::vector<cv::Point> const points = {{10, 10}, {29, 10}, {29, 29}, {10, 29}, {20, 20}};
  cv::Mat const whole = ip::createConvexHullMask(points, 40, 50, 1.0f);
  ASSERT_EQ(whole.size(), cv::Size(40, 50));
  ASSERT_EQ(whole.type(), CV_8UC1);
  EXPECT_EQ(cv::countNonZero(whole), 400);
  EXPECT_EQ(cv::countNonZero(whole(cv::Rect(10, 10, 20, 20))), 400);

  // Half the size about the mean (19.5, 19.5): corners 14.75 and 24.25,
  // truncated to 14 and 24.
  cv::Mat const half = ip::createConvexHullMask(points, 40, 50, 0.5f);
  EXPECT_EQ(cv::countNonZero(half), 121);
  EXPECT_EQ(cv::countNonZero(half(cv::Rect(14, 14, 11, 11))), 121);

  // Scale 0 collapses the hull onto the truncated mean.
  cv::Mat const point = ip::createConvexHullMask(points, 40, 50, 0.0f);
  EXPECT_EQ(cv::countNonZero(point), 1);
  EXPECT_EQ(point.at<std::uint8_t>(19, 19), 255);

  EXPECT_THAT([] { ip::createConvexHullMask({}, 10, 10, 1.0f); },
              testing::ThrowsMessage<std::runtime_error>("Created an empty convex hull!"));
}

TEST(ImageGeometryHelpers, RelativeToAbsoluteTruncates) {
  cv::Mat const image(300, 400, CV_8UC1);
  EXPECT_EQ(ip::relativeToAbsolute(cv::Rect_<float>(0.1f, 0.25f, 0.5f, 0.999f), image),
            cv::Rect(40, 75, 200, 299));
  EXPECT_EQ(ip::relativeToAbsolute(cv::Rect_<float>(-0.001f, 0.0f, 0.0f, 0.0f), image),
            cv::Rect(0, 0, 0, 0));
}

}  // namespace

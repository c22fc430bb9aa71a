/*
 * Exercises the ip geometry helpers: point transforms through affine matrices, rotated rectangles
 * built from corners or from upright boxes, conversion between a rotated rectangle's centre and
 * its upper-left corner, remapping of relative regions by EXIF orientation, square panorama tiles,
 * convex hull masks, outline drawing and scaling of relative rectangles to pixels. Small helpers
 * at the top flatten each kind of result into a vector of doubles. That lets the first test hold
 * unlike results in one table and compare them all with one tolerance. The later tests check the
 * same functions one property at a time, each on images it builds for itself.
 */
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/ip/ImageGeometry.hpp"
#include "qor/algorithms/ip/ImageGeometryHelpers.hpp"

namespace {

using namespace qor::algorithms;

// Flattens a rotated rectangle in the order centre x, centre y, width, height, angle; every
// expected row for a rectangle in the table below follows this order.
std::vector<double> _numbers(cv::RotatedRect const& r) {
  return {r.center.x, r.center.y, r.size.width, r.size.height, r.angle};
}

template <typename T>
std::vector<double> _xy(cv::Point_<T> const& p) {
  // Widening to double lets integer and float points share the table's single vector comparison.
  return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

// The offsets of the tiles along the image's long side.
std::vector<double> _tileOffsets(cv::Size size, bool roundDown, int maxTiles) {
  // The pixel values do not matter; only where each tile lies in this image is read.
  cv::Mat const image(size, CV_8UC1, cv::Scalar(0));
  std::vector<double> offsets;
  for (cv::Mat const& tile : ip::tilePanoramaImage(image, roundDown, maxTiles)) {
    cv::Size whole;
    cv::Point offset;
    // locateROI reports a tile's offset inside its parent buffer, which is only meaningful because
    // the tiles are views into image, as the tile test below checks with data pointers.
    tile.locateROI(whole, offset);
    // A landscape image is tiled along x and a portrait one along y; a square image yields a
    // single tile at 0 either way.
    offsets.push_back(size.width >= size.height ? offset.x : offset.y);
  }
  return offsets;
}

// The mask's number of set pixels, then the upper-left corner and size of
// their bounding box.
std::vector<double> _maskExtent(cv::Mat const& mask) {
  std::vector<cv::Point> set;
  cv::findNonZero(mask, set);
  // The point count is the number of set pixels; boundingRect of integer points counts both end
  // pixels, so a lone pixel gives a 1 by 1 box, as in the scale-0 hull case.
  cv::Rect const box = cv::boundingRect(set);
  return {static_cast<double>(set.size()), static_cast<double>(box.x), static_cast<double>(box.y),
          static_cast<double>(box.width), static_cast<double>(box.height)};
}

TEST(ImageGeometryHelpers, EdgeCasesAsOneTable) {
  // Adds (0.9, -0.9): (3, 4) maps to (3.9, 3.1), which the integer cases truncate to (3, 3).
  cv::Mat_<double> const shift = (cv::Mat_<double>(2, 3) << 1, 0, 0.9, 0, 1, -0.9);
  // The same shift with a non-affine third row; the table expects the same (3, 3), so the third
  // row is neither applied nor divided by.
  cv::Mat_<double> const shift3 = (cv::Mat_<double>(3, 3) << 1, 0, 0.9, 0, 1, -0.9, 5, 5, 5);
  // The first four points are the corners of a 20 by 20 pixel square spanning 10 to 29; the fifth
  // lies inside it and leaves the hull unchanged.
  std::vector<cv::Point> const square = {{10, 10}, {29, 10}, {29, 29}, {10, 29}, {20, 20}};
  // compute is stored unevaluated, so each case runs inside the loop below, where what labels any
  // failure.
  struct Case {
    std::string what;
    std::function<std::vector<double>()> compute;
    std::vector<double> expected;
  };
  // Each orientation turns the same relative rectangle: centre (0.2, 0.3), size 0.4 by 0.1, angle
  // 15. The expected rows show the mapping. Orientation 2 mirrors x (0.2 to 0.8) and negates the
  // angle, 3 mirrors both axes and keeps it, and 4 mirrors y and negates it. Orientations 5 to 8
  // swap x with y and width with height; then 6 and 7 mirror the new x, 7 and 8 mirror the new y,
  // and 5 and 7 negate the angle. Orientations 0 and 9 must agree with each other and equal
  // orientation 1.
  auto orient = [](int orientation) {
    cv::RotatedRect r({0.2f, 0.3f}, {0.4f, 0.1f}, 15.0f);
    ip::rotateRegionByExifOrientation(r, static_cast<ExifOrientation>(orientation));
    return _numbers(r);
  };
  // clang-format off
  Case const cases[] = {
      {"integer transform truncates",          [&] { return _xy(ip::transformPoint<int>(shift, cv::Point(3, 4))); },   {3, 3}},
      {"integer overload is the template",     [&] { return _xy(ip::transformPoint(shift, cv::Point(3, 4))); },        {3, 3}},
      {"third row is not divided by",          [&] { return _xy(ip::transformPoint(shift3, cv::Point(3, 4))); },       {3, 3}},
      {"float overload is unrounded",          [&] { return _xy(ip::transformPoint(shift, cv::Point2f(3, 4))); },      {3.9f, 3.1f}},
      {"two corners (0, 0), (4, 2), angle 0",  [] { return _numbers(ip::twoPointsAngleToRotatedRect({0, 0}, {4, 2}, 0)); },        {2, 1, 4, 2, 0}},
      {"two corners turned by 90 degrees",     [] { return _numbers(ip::twoPointsAngleToRotatedRect({0, 0}, {4, 2}, 90)); },       {2, 1, 2, 4, 90}},
      {"relative corners of a whole crop",     [] { return _numbers(ip::twoPointsAngleToRotatedRectRelative({0, 0}, {1, 1}, 0, 1)); }, {0.5, 0.5, 1, 1, 0}},
      {"relative corners in a 2:1 image, 90",  [] { return _numbers(ip::twoPointsAngleToRotatedRectRelative({0.25f, 0.25f}, {0.75f, 0.75f}, 90, 2)); }, {0.5, 0.5, 0.25, 1, 90}},
      {"upper-left at angle 0",                [] { return _xy(ip::rotatedRectCenterToUpperLeft(5, 6, 4, 2, 0)); },   {3, 5}},
      {"centre from upper-left at angle 0",    [] { return _xy(ip::rotatedRectUpperLeftToCenter(3, 5, 4, 2, 0)); },   {5, 6}},
      {"upper-left at angle 90",               [] { return _xy(ip::rotatedRectCenterToUpperLeft(5, 6, 4, 2, 90)); },  {6, 4}},
      {"orientation 1",                        [&] { return orient(1); }, {0.2f, 0.3f, 0.4f, 0.1f, 15}},
      {"orientation 2 negates the angle",      [&] { return orient(2); }, {0.8f, 0.3f, 0.4f, 0.1f, -15}},
      {"orientation 3",                        [&] { return orient(3); }, {0.8f, 0.7f, 0.4f, 0.1f, 15}},
      {"orientation 4",                        [&] { return orient(4); }, {0.2f, 0.7f, 0.4f, 0.1f, -15}},
      {"orientation 5",                        [&] { return orient(5); }, {0.3f, 0.2f, 0.1f, 0.4f, -15}},
      {"orientation 6",                        [&] { return orient(6); }, {0.7f, 0.2f, 0.1f, 0.4f, 15}},
      {"orientation 7",                        [&] { return orient(7); }, {0.7f, 0.8f, 0.1f, 0.4f, -15}},
      {"orientation 8",                        [&] { return orient(8); }, {0.3f, 0.8f, 0.1f, 0.4f, 15}},
      {"orientation 0 and 9 leave it",         [&] { return orient(0) == orient(9) ? orient(0) : std::vector<double>{}; }, {0.2f, 0.3f, 0.4f, 0.1f, 15}},
      {"1000 x 3500 panorama rounded down",    [] { return _tileOffsets({3500, 1000}, true, 0); },  {0, 1250, 2500}},
      {"1000 x 3500 panorama rounded up",      [] { return _tileOffsets({3500, 1000}, false, 0); }, {0, 625, 1250, 1875, 2500}},
      {"rounded down, at most 4",              [] { return _tileOffsets({3500, 1000}, true, 4); },  {0, 1250, 2500}},
      {"rounded up, at most 4",                [] { return _tileOffsets({3500, 1000}, false, 4); }, {0, 1250, 2500}},
      {"square image",                         [] { return _tileOffsets({700, 700}, false, 0); },   {0}},
      {"image without rows",                   [] { return _tileOffsets({700, 0}, false, 0); },     {}},
      {"hull mask at scale 1",                 [&] { return _maskExtent(ip::createConvexHullMask(square, 40, 50, 1.0f)); }, {400, 10, 10, 20, 20}},
      {"hull mask at scale 0",                 [&] { return _maskExtent(ip::createConvexHullMask(square, 40, 50, 0.0f)); }, {1, 19, 19, 1, 1}},
  };
  // clang-format on
  for (Case const& c : cases) {
    // More table traces: a 3500 by 1000 panorama has square tiles of side 1000 whose starts run
    // evenly from 0 to 2500 (3500 minus 1000). The starts are 1250 apart for three tiles and 625
    // apart for five; with at most 4 tiles, rounding up also gives three. The 20 by 20 hull fills
    // 400 pixels from (10, 10), and scale 0 leaves only the pixel (19, 19).
    std::vector<double> const got = c.compute();
    // A length mismatch must stop the test before the index loop reads past either vector; being
    // an ASSERT, it also ends the whole test, so later cases are not run.
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      // The tolerance absorbs float rounding in both the results and the expectations written as
      // float literals such as 3.9f.
      EXPECT_NEAR(got[i], c.expected[i], 1e-5) << c.what << ", value " << i;
    }
  }
}

// Converting a centre to the upper-left corner and back must return the starting point for every
// angle listed, including a negative one and ones past 180 degrees.
TEST(ImageGeometryHelpers, UpperLeftAndCentreAreInverse) {
  for (float const angle : {0.0f, 12.5f, 90.0f, -135.0f, 270.0f}) {
    cv::Point2f const corner = ip::rotatedRectCenterToUpperLeft(0.4f, 0.7f, 0.3f, 0.2f, angle);
    cv::Point2f const center =
        ip::rotatedRectUpperLeftToCenter(corner.x, corner.y, 0.3f, 0.2f, angle);
    EXPECT_NEAR(center.x, 0.4f, 1e-6) << angle;
    EXPECT_NEAR(center.y, 0.7f, 1e-6) << angle;
  }
  // OpenCV lists the corners from the lower left on: the upper-left one is
  // its second.
  cv::RotatedRect const r({50, 40}, {30, 10}, 20);
  cv::Point2f corners[4];
  r.points(corners);
  // The helper's upper-left corner must match OpenCV's own corner for the same rectangle, to
  // within 1e-4.
  cv::Point2f const corner = ip::rotatedRectCenterToUpperLeft(50, 40, 30, 10, 20);
  EXPECT_NEAR(corner.x, corners[1].x, 1e-4);
  EXPECT_NEAR(corner.y, corners[1].y, 1e-4);
}

// Each rectangle breaks the relative range in exactly one way: width 1.5, centre x -0.1, centre y
// 1.01, or height -0.2.
TEST(ImageGeometryHelpers, RegionsOutsideRelativeCoordinatesAreRefusedUnchanged) {
  for (cv::RotatedRect const bad : {cv::RotatedRect({0.5f, 0.5f}, {1.5f, 0.2f}, 10),
                                    cv::RotatedRect({-0.1f, 0.5f}, {0.5f, 0.2f}, 10),
                                    cv::RotatedRect({0.5f, 1.01f}, {0.5f, 0.2f}, 10),
                                    cv::RotatedRect({0.5f, 0.5f}, {0.5f, -0.2f}, 10)}) {
    cv::RotatedRect r = bad;
    EXPECT_THAT([&] { ip::rotateRegionByExifOrientation(r, ExifOrientation::RIGHT_TOP); },
                testing::ThrowsMessage<std::invalid_argument>(
                    "rotateRegionByExifOrientation: rotatedRect must have relative coordinates"));
    // The region still equals its original after the throw, so the range check runs before
    // anything is written.
    EXPECT_EQ(_numbers(r), _numbers(bad));
  }
  // A NaN is no number below 0 or above 1.
  cv::RotatedRect nan({std::nanf(""), 0.5f}, {0.5f, 0.5f}, 0);
  EXPECT_NO_THROW(ip::rotateRegionByExifOrientation(nan, ExifOrientation::BOTTOM_RIGHT));
  EXPECT_EQ(nan.center.y, 0.5f);
}

TEST(ImageGeometryHelpers, DrawnCornersRoundHalvesToEven) {
  // The corners lie at 0.5 and 3.5: to even they become 0 and 4 (rounding
  // halves away from zero would give 1 and 4).
  cv::Mat image = cv::Mat::zeros(8, 8, CV_8UC1);
  ip::drawRotatedRect(image, cv::RotatedRect({2, 2}, {3, 3}, 0), cv::Scalar(255), 1);
  // The 5 by 5 outline from (0, 0) to (4, 4) has 5 x 4 - 4 = 16 pixels, and its bounding box
  // starts at 0, not 1.
  EXPECT_EQ(_maskExtent(image), (std::vector<double>{16, 0, 0, 5, 5}));
  EXPECT_EQ(cv::countNonZero(image(cv::Rect(1, 1, 3, 3))), 0) << "only the outline";

  // The colour has only its third component set, so channel 0 must stay empty while the outline of
  // thickness 3 sets more than 40 pixels of channel 2.
  cv::Mat thick = cv::Mat::zeros(20, 20, CV_8UC3);
  ip::drawRotatedRect(thick, cv::RotatedRect({10, 10}, {8, 6}, 30), cv::Scalar(0, 0, 255), 3);
  std::vector<cv::Mat> channels;
  cv::split(thick, channels);
  EXPECT_EQ(cv::countNonZero(channels[0]), 0);
  EXPECT_GT(cv::countNonZero(channels[2]), 40);
}

TEST(ImageGeometryHelpers, TransformedIntegerPointsAreTruncated) {
  cv::Mat_<double> const shift = (cv::Mat_<double>(2, 3) << 1, 0, 0.9, 0, 1, -0.9);
  EXPECT_EQ(ip::transformPoint<int>(shift, cv::Point(3, 4)), cv::Point(3, 3));
  // (-3, -4) maps to (-2.1, -4.9) and comes out as (-2, -4): truncation toward zero, where
  // flooring would give (-3, -5).
  EXPECT_EQ(ip::transformPoint<int>(shift, cv::Point(-3, -4)), cv::Point(-2, -4));
}

TEST(ImageGeometryHelpers, AngleFromTransformIsTheRotationOfTheMatrix) {
  for (double const angle : {0.0, 30.0, -45.0, 170.0}) {
    // The centre (7, 3) and the scale 2 change the matrix, but the test expects only the rotation
    // to show in the angle read back.
    cv::Mat_<double> const M = cv::getRotationMatrix2D(cv::Point2f(7, 3), angle, 2.0);
    // getRotationMatrix2D turns counter-clockwise on the screen: its
    // element (1, 0) is minus the sine.
    EXPECT_NEAR(ip::angleFromTransform(M), -angle, 1e-9) << angle;
  }
}

// The expected centre is the box origin plus half its size: 10 + 2.5 = 12.5 and 20 + 3.5 = 23.5;
// -1.5 + 1.5 = 0 and 2.25 + 0.25 = 2.5. The empty box keeps its 45-degree angle at the origin.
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
  // -3 + 7/2 = 0.5 and 4 + 9/2 = 8.5; the size and angle pass through unchanged.
  EXPECT_EQ(fromInt.center, cv::Point2f(0.5f, 8.5f));
  EXPECT_EQ(fromInt.size, cv::Size2f(7, 9));
  EXPECT_EQ(fromInt.angle, 30.0f);
}

TEST(ImageGeometryHelpers, FitAxisRectIsUprightInTheRotatedFrame) {
  // Without rotation: the integer bounding box of the points.
  std::vector<cv::Point> const square = {{10, 20}, {30, 20}, {30, 60}, {10, 60}};
  cv::RotatedRect const upright = ip::fitAxisRect(square, cv::Mat_<double>::eye(2, 3));
  // The points span 10 to 30 and 20 to 60, which counted inclusively is 21 by 41 pixels, centred
  // at 10 + 21/2 = 20.5 and 20 + 41/2 = 40.5.
  EXPECT_EQ(upright.center, cv::Point2f(20.5f, 40.5f));
  EXPECT_EQ(upright.size, cv::Size2f(21, 41));
  EXPECT_EQ(upright.angle, 0.0f);

  // A rectangle turned by 30 degrees about (100, 100): fitted in the frame
  // that turns it back, it keeps its centre and size and gets the angle.
  cv::RotatedRect const turned(cv::Point2f(100, 100), cv::Size2f(80, 40), 30);
  cv::Point2f corners[4];
  turned.points(corners);
  std::vector<cv::Point> points;
  // fitAxisRect takes integer points, so the float corners are rounded first.
  for (cv::Point2f const& c : corners) points.emplace_back(cvRound(c.x), cvRound(c.y));
  cv::Mat_<double> const M = cv::getRotationMatrix2D(turned.center, 30.0, 1.0);
  cv::RotatedRect const fitted = ip::fitAxisRect(points, M);
  EXPECT_NEAR(fitted.angle, 30.0f, 1e-4);
  // The wider tolerances cover the rounding of the corners to whole pixels and the inclusive pixel
  // count, which makes the expected size 81 by 41 rather than 80 by 40.
  EXPECT_NEAR(fitted.center.x, 100.0f, 1.5f);
  EXPECT_NEAR(fitted.center.y, 100.0f, 1.5f);
  EXPECT_NEAR(fitted.size.width, 81.0f, 2.0f);
  EXPECT_NEAR(fitted.size.height, 41.0f, 2.0f);
}

// Tiles are squares with the image's short side. A 1120 by 224 image holds exactly five tiles, 224
// apart. A 2500 by 1000 image rounded down yields one tile centred at (2500 - 1000) / 2 = 750. A
// square image yields one tile at 0.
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
      // The long side is x for landscape images and y for the 1000 by 3500 portrait case.
      EXPECT_EQ(c.size.width > c.size.height ? offset.x : offset.y, c.offsets[i]) << i;
      // A tile that points at the image's own bytes at its offset is a view, not a copy, so writes
      // to a tile would show up in the image.
      EXPECT_EQ(tiles[i].data, image.data + offset.y * image.step + offset.x)
          << "tiles share the image's pixels";
    }
  }
  // An image with no rows yields no tiles, even with a tile limit set.
  EXPECT_TRUE(ip::tilePanoramaImage(cv::Mat(0, 10, CV_8UC1), true, 5).empty());
}

TEST(ImageGeometryHelpers, PanoramaTilesBeyondTheEndsAreClamped) {
  cv::Mat const image(100, 400, CV_8UC1, cv::Scalar(0));
  // Starts -250, -50, 150, 350: those beyond the ends are clamped, so two repeat.
  std::vector<int> offsets;
  // After clamping, the starts lie between 0 and 300, which is the width 400 less the height 100;
  // -250 and -50 both become 0.
  for (cv::Mat const& tile : ip::extractPanoramaTiles(image, 200, 4, true, 100)) {
    cv::Size whole;
    cv::Point offset;
    tile.locateROI(whole, offset);
    offsets.push_back(offset.x);
  }
  EXPECT_EQ(offsets, (std::vector<int>{0, 0, 150, 300}));
  // A tile count of zero gives an empty list.
  EXPECT_TRUE(ip::extractPanoramaTiles(image, 200, 0, true, 100).empty());
}

TEST(ImageGeometryHelpers, ConvexHullMaskScalesTheHullAboutItsMean) {
  std::vector<cv::Point> const points = {{10, 10}, {29, 10}, {29, 29}, {10, 29}, {20, 20}};
  // The mask is 40 columns by 50 rows; at scale 1 it fills exactly the 400 pixels of the 20 by 20
  // square starting at (10, 10).
  cv::Mat const whole = ip::createConvexHullMask(points, 40, 50, 1.0f);
  ASSERT_EQ(whole.size(), cv::Size(40, 50));
  ASSERT_EQ(whole.type(), CV_8UC1);
  EXPECT_EQ(cv::countNonZero(whole), 400);
  EXPECT_EQ(cv::countNonZero(whole(cv::Rect(10, 10, 20, 20))), 400);

  // Half the size about the mean (19.5, 19.5): corners 14.75 and 24.25,
  // truncated to 14 and 24.
  cv::Mat const half = ip::createConvexHullMask(points, 40, 50, 0.5f);
  // 14 to 24 inclusive is 11 pixels a side, 121 pixels in all.
  EXPECT_EQ(cv::countNonZero(half), 121);
  EXPECT_EQ(cv::countNonZero(half(cv::Rect(14, 14, 11, 11))), 121);

  // Scale 0 collapses the hull onto the truncated mean.
  cv::Mat const point = ip::createConvexHullMask(points, 40, 50, 0.0f);
  EXPECT_EQ(cv::countNonZero(point), 1);
  // at takes the row first, so this is the pixel at x = 19, y = 19; set pixels hold 255.
  EXPECT_EQ(point.at<std::uint8_t>(19, 19), 255);

  // An empty point list makes the helper throw rather than return an empty mask.
  EXPECT_THAT([] { ip::createConvexHullMask({}, 10, 10, 1.0f); },
              testing::ThrowsMessage<std::runtime_error>("Created an empty convex hull!"));
}

TEST(ImageGeometryHelpers, RelativeToAbsoluteTruncates) {
  cv::Mat const image(300, 400, CV_8UC1);
  // Each value is scaled by the image's columns or rows and truncated: 0.1 x 400 = 40, 0.25 x 300
  // = 75, 0.5 x 400 = 200, and 0.999 x 300 = 299.7 becomes 299.
  EXPECT_EQ(ip::relativeToAbsolute(cv::Rect_<float>(0.1f, 0.25f, 0.5f, 0.999f), image),
            cv::Rect(40, 75, 200, 299));
  // -0.001 x 400 = -0.4 truncates toward zero to 0, where flooring would give -1.
  EXPECT_EQ(ip::relativeToAbsolute(cv::Rect_<float>(-0.001f, 0.0f, 0.0f, 0.0f), image),
            cv::Rect(0, 0, 0, 0));
}

}  // namespace

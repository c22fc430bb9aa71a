/*
 * Tests the pixel and transform helpers of ip: cutting upright and rotated regions of interest,
 * bounding boxes of rotated rectangles, conversion between 2x3 and 3x3 affine matrices and
 * intersection over union, plus the structural similarity measures of misc. Upright cuts are
 * checked for zero padding outside the image and for sharing pixels with it. Rotated cuts return
 * their pixels together with the affine transform that produced them. The ramp test checks that
 * the pixels and the transform agree.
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
#include "qor/algorithms/misc/StructuralSimilarity.hpp"

namespace {

using namespace qor::algorithms;

// Fills each pixel with (x + 7y) mod 251, so nearby pixels differ and every value fits in a byte,
// letting cuts be compared pixel by pixel with the image.
cv::Mat numberedImage(int cols, int rows) {
  cv::Mat image(rows, cols, CV_8UC1);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      image.at<unsigned char>(y, x) = static_cast<unsigned char>((x + 7 * y) % 251);
    }
  }
  return image;
}

TEST(RegionOfInterest, PadsWithZerosWhereTheRectangleLeavesTheImage) {
  cv::Mat const image = numberedImage(100, 100);
  // The rectangle overlaps only the image's upper-left 10 by 10 pixels. The top 10 rows and left
  // 10 columns of the 20 by 20 result must be zero, and the rest must be that corner of the image.
  cv::Mat const roi = ip::regionOfInterest(image, cv::Rect(-10, -10, 20, 20));
  ASSERT_EQ(roi.size(), cv::Size(20, 20));
  EXPECT_EQ(cv::countNonZero(roi(cv::Rect(0, 0, 20, 10))), 0);
  EXPECT_EQ(cv::countNonZero(roi(cv::Rect(0, 0, 10, 20))), 0);
  EXPECT_EQ(cv::norm(roi(cv::Rect(10, 10, 10, 10)), image(cv::Rect(0, 0, 10, 10)), cv::NORM_INF),
            0.0);
}

TEST(RegionOfInterest, SharesPixelsWhenInside) {
  cv::Mat image = numberedImage(100, 100);
  cv::Mat const roi = ip::regionOfInterest(image, cv::Rect(10, 20, 30, 40));
  // Writing image pixel (row 20, column 10) after the cut changes the cut's origin, so the cut is
  // a view of the image.
  image.at<unsigned char>(20, 10) = 255;
  EXPECT_EQ(roi.at<unsigned char>(0, 0), 255);
}

TEST(RegionOfInterest, RefusesRectangleWhollyOutside) {
  cv::Mat const image = numberedImage(100, 100);
  EXPECT_THAT([&] { ip::regionOfInterest(image, cv::Rect(200, 200, 10, 10)); },
              testing::ThrowsMessage<std::invalid_argument>(
                  "regionOfInterest: Parameter 'bb' ([10 x 10 from (200, 200)]) is outside of "
                  "parameter 'img' "
                  "(size: [100 x 100])"));
}

TEST(BoundingRect, UprightRectangleDoesNotGrow) {
  // An upright rectangle centred at 15 with side 10 spans 10 to 20 exactly. Turned by 45 degrees,
  // a square of side 2 needs a box as wide as its diagonal, 2 x 1.41421 = 2.82843, starting at -5
  // - 1.41421.
  EXPECT_EQ(ip::boundingRect(cv::RotatedRect({15, 15}, {10, 10}, 0)), cv::Rect(10, 10, 10, 10));
  cv::Rect_<float> const r = ip::boundingRectFloat(cv::RotatedRect({-5, -5}, {2, 2}, 45));
  EXPECT_NEAR(r.x, -6.41421f, 1e-4);
  EXPECT_NEAR(r.y, -6.41421f, 1e-4);
  EXPECT_NEAR(r.width, 2.82843f, 1e-4);
  EXPECT_NEAR(r.height, 2.82843f, 1e-4);
}

TEST(RotatedRegionOfInterest, AngleZeroIsThePlainCutOut) {
  cv::Mat const image = numberedImage(100, 80);
  cv::RotatedRect const rr({30, 40}, {20, 10}, 0);
  // With angle 0 and expansion 1, the rotated cut must equal the upright cut of its bounding box,
  // and its transform must be a pure shift by minus the box's corner.
  auto const [roi, transform] = ip::regionOfInterest(image, rr, 1.0f);
  cv::Rect const bb = ip::boundingRect(rr);
  EXPECT_EQ(cv::norm(roi, ip::regionOfInterest(image, bb), cv::NORM_INF), 0.0);
  cv::Mat const expected = (cv::Mat_<double>(2, 3) << 1, 0, -bb.x, 0, 1, -bb.y);
  EXPECT_EQ(cv::norm(transform, expected, cv::NORM_INF), 0.0);
}

// Regression: the transform composed the fractional border and cut offsets
// while the pixels were shifted by whole pixels, so mapped points missed their
// pixels by up to half a pixel. On coordinate ramps bicubic interpolation is
// exact, so every interior pixel must hold the image coordinates that the
// inverse of the returned transform gives, up to OpenCV's 1/32-pixel warp
// grid.
TEST(RotatedRegionOfInterest, PixelsAgreeWithTheReturnedTransform) {
  cv::Mat rampX(200, 240, CV_32FC1), rampY(200, 240, CV_32FC1);
  for (int y = 0; y < rampX.rows; ++y) {
    for (int x = 0; x < rampX.cols; ++x) {
      rampX.at<float>(y, x) = static_cast<float>(x);
      rampY.at<float>(y, x) = static_cast<float>(y);
    }
  }
  for (float angle : {30.0f, 90.0f, -45.0f, 12.3f}) {
    SCOPED_TRACE(angle);
    // The fractional centre makes the cut start between pixels, which is where a whole-pixel shift
    // and a fractional transform would disagree.
    cv::RotatedRect const rr({120.3f, 100.7f}, {60, 30}, angle);
    auto const [roiX, transform] = ip::regionOfInterest(rampX, rr, 1.0f);
    // Only the pixels are kept; the transform is the same as the one already taken with the X
    // ramp.
    cv::Mat const roiY = ip::regionOfInterest(rampY, rr, 1.0f).first;
    ASSERT_EQ(roiX.size(), cv::Size(60, 30));
    cv::Mat inverse;
    // The inverse maps a cut pixel back to image coordinates, which on the ramps must equal the
    // pixel's own values.
    cv::invertAffineTransform(transform, inverse);
    double sumX = 0.0, sumY = 0.0;
    int count = 0;
    for (int y = 3; y < roiX.rows - 3; ++y) {
      for (int x = 3; x < roiX.cols - 3; ++x) {
        cv::Point2f const source = ip::transformPoint<float>(inverse, cv::Point2f(x, y));
        float const dx = roiX.at<float>(y, x) - source.x;
        float const dy = roiY.at<float>(y, x) - source.y;
        // 0.07 leaves room above the 1/32 = 0.031 pixel warp grid, while any half-pixel error
        // exceeds it at once.
        ASSERT_LT(std::abs(dx), 0.07f) << x << "," << y;
        ASSERT_LT(std::abs(dy), 0.07f) << x << "," << y;
        sumX += dx;
        sumY += dy;
        ++count;
      }
    }
    // The mean error must also be near zero, which catches a small constant shift that stays
    // within the per-pixel bound.
    EXPECT_LT(std::abs(sumX / count), 0.01);
    EXPECT_LT(std::abs(sumY / count), 0.01);
  }
}

TEST(RotatedRegionOfInterest, RefusesNonPositiveExpansion) {
  cv::Mat const image = numberedImage(10, 10);
  EXPECT_THAT(
      [&] {
        // An expansion of 0 is refused before any cutting.
        ip::regionOfInterest(image, cv::RotatedRect({5, 5}, {4, 4}, 10), 0.0f);
      },
      testing::ThrowsMessage<std::runtime_error>(
          "Parameter 'expansion' must be greater than zero!"));
}

TEST(AffineMatrices, ShapesAndErrors) {
  cv::Mat const m23 = (cv::Mat_<double>(2, 3) << 1, 2, 3, 4, 5, 6);
  // The 2x3 matrix gains the bottom row (0, 0, 1), and cutting it back to 2x3 must restore the
  // original exactly.
  cv::Mat const m33 = ip::makeAffine3x3(m23);
  EXPECT_EQ(m33.at<double>(2, 2), 1.0);
  EXPECT_EQ(m33.at<double>(2, 0), 0.0);
  EXPECT_EQ(cv::norm(ip::makeAffine2x3(m33), m23, cv::NORM_INF), 0.0);
  // A matrix that is already 3x3 comes back sharing its data.
  EXPECT_EQ(ip::makeAffine3x3(m33).data, m33.data);

  cv::Mat notAffine = m33.clone();
  notAffine.at<double>(2, 2) = 2.0;
  struct Case {
    std::function<void()> call;
    std::string text;
  };
  // The refusals: a bottom row other than (0, 0, 1), float instead of double depth, and shapes
  // such as 4x4 or 3x2.
  std::vector<Case> const cases = {
      {[&] { ip::makeAffine2x3(notAffine); }, "makeAffine2x3 - Matrix is not affine!"},
      {[] { ip::makeAffine2x3(cv::Mat::eye(2, 3, CV_32F)); },
       "makeAffine2x3 - Invalid matrix depth!"},
      {[] { ip::makeAffine2x3(cv::Mat::eye(4, 4, CV_64F)); },
       "makeAffine2x3 - Invalid matrix dimensions!"},
      {[] { ip::makeAffine3x3(cv::Mat::eye(3, 3, CV_32F)); },
       "makeAffine3x3 - Invalid matrix depth!"},
      {[] { ip::makeAffine3x3(cv::Mat::eye(3, 2, CV_64F)); },
       "makeAffine3x3 - Invalid matrix dimensions!"},
  };
  for (auto const& t : cases) {
    EXPECT_THAT(t.call, testing::ThrowsMessage<std::runtime_error>(t.text));
  }
  cv::Point2f const moved =
      ip::transformPoint<float>(ip::makeTranslationMatrix3x3({2.5f, -1.0f}), cv::Point2f(1, 1));
  EXPECT_EQ(moved, cv::Point2f(3.5f, 0.0f));
}

TEST(IntersectionOverUnion, Values) {
  // The boxes overlap in a 1 by 1 square, so the result is 1 / (4 + 4 - 1) = 1/7. Two boxes
  // without area give 0, not a division by zero.
  EXPECT_NEAR(ip::intersectionOverUnion({0, 0, 2, 2}, {1, 1, 2, 2}), 1.0f / 7.0f, 1e-6);
  EXPECT_EQ(ip::intersectionOverUnion({0, 0, 1, 1}, {5, 5, 1, 1}), 0.0f);
  EXPECT_EQ(ip::intersectionOverUnion({0, 0, 0, 1}, {0, 0, 0, 1}), 0.0f);
  EXPECT_EQ(ip::intersectionOverUnion({0, 0, 3, 3}, {0, 0, 3, 3}), 1.0f);
}

TEST(StructuralSimilarity, DissimilarityGrowsWithDifference) {
  cv::Mat image(32, 32, CV_32FC1);
  cv::randu(image, 0.0f, 255.0f);
  cv::GaussianBlur(image, image, {5, 5}, 2.0);
  EXPECT_FLOAT_EQ(misc::computeDSSIM(image, image), 0.0f);

  cv::Mat noise(32, 32, CV_32FC1);
  cv::randn(noise, 0.0f, 10.0f);
  float const slightly = misc::computeDSSIM(image, image + noise);
  // Noise with 8 times the spread must raise the dissimilarity, which stays above 0 and below 1.
  float const strongly = misc::computeDSSIM(image, image + 8 * noise);
  EXPECT_GT(slightly, 0.0f);
  EXPECT_GT(strongly, slightly);
  EXPECT_LT(strongly, 1.0f);

  // The similarity map holds one float per image pixel.
  cv::Mat const map = misc::computeSSIM(image, image + noise, 7);
  EXPECT_EQ(map.type(), CV_32FC1);
  EXPECT_EQ(map.size(), image.size());
}

TEST(StructuralSimilarity, RefusesWrongInputs) {
  cv::Mat const gray8(8, 8, CV_8UC1, cv::Scalar(1));
  cv::Mat const small(8, 8, CV_32FC1, cv::Scalar(1));
  cv::Mat const large(9, 8, CV_32FC1, cv::Scalar(1));
  // 8-bit input is refused, and so are float images of different sizes.
  EXPECT_THAT(
      [&] { misc::computeDSSIM(gray8, gray8); },
      testing::ThrowsMessage<std::runtime_error>(
          "g::qor::algorithms::misc::computeSSIM(): Invalid matrix type. (I1.type() != CV_32FC1 || "
          "I2.type() != CV_32FC1)"));
  EXPECT_THAT(
      [&] { misc::computeDSSIM(small, large); },
      testing::ThrowsMessage<std::runtime_error>("g::qor::algorithms::misc::computeSSIM(): Invalid "
                                                 "matrix size. (I1.size() != I2.size())"));
}

}  // namespace

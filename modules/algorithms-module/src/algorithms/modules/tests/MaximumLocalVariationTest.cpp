// Maximum-local-variation sharpness.

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/ip/MaximumLocalVariation.hpp"

namespace qor::algorithms {
namespace maximum_local_variation_test {

constexpr unsigned COUNT = 1000;
constexpr double ALPHA = -0.01;

cv::Mat _checkerboard(int rows, int cols) {
  cv::Mat board(rows, cols, CV_8UC1);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) board.at<std::uint8_t>(y, x) = (x + y) % 2 == 0 ? 0 : 255;
  }
  return board;
}

TEST(MaximumLocalVariationTest, MeasuresTheStrongestVariationsByRank) {
  struct MeasureCase {
    char const* what;
    cv::Mat map;
    cv::Mat mask;
    double measure;
  };
  cv::Mat single = cv::Mat::zeros(40, 40, CV_8UC1);
  single.at<std::uint8_t>(3, 3) = 255;
  // 100 pixels kept: the 900 masked ones enter the 1000 as zeros.
  cv::Mat mask = cv::Mat::zeros(40, 40, CV_8UC1);
  mask(cv::Rect(0, 0, 10, 10)).setTo(1);
  cv::Mat const full(40, 40, CV_8UC1, cv::Scalar(255));
  // clang-format off
  MeasureCase const cases[] = {
      {"flat",                      cv::Mat(40, 40, CV_8UC1, cv::Scalar(0)),   cv::Mat(), 0.0},
      {"all 1, 1600 pixels",        full,                                      cv::Mat(), 0.22249},
      {"all 1, 100 pixels",         cv::Mat(10, 10, CV_8UC1, cv::Scalar(255)), cv::Mat(), 0.65424},
      {"all 128/255, 1600 pixels",  cv::Mat(40, 40, CV_8UC1, cv::Scalar(128)), cv::Mat(), 0.11168},
      {"one 1 among zeros",         single,                                    cv::Mat(), 0.03131},
      {"masked pixels count 0",     full,                                      mask,      0.20689},
      {"an empty map",              cv::Mat(),                                 cv::Mat(), 0.0},
  };
  // clang-format on
  for (MeasureCase const& c : cases) {
    EXPECT_NEAR(ip::determineMLVSharpness(c.map, c.mask, COUNT, ALPHA), c.measure, 1e-5) << c.what;
  }
}

TEST(MaximumLocalVariationTest, CheckerboardsVaryFullyEverywhere) {
  cv::Mat const map = ip::computeMLVMap(_checkerboard(40, 40));
  EXPECT_EQ(cv::countNonZero(map != 255), 0);
  EXPECT_NEAR(tagging::computeRoiSharpness(_checkerboard(40, 40), cv::Mat()), 0.2225, 5e-5);
  EXPECT_NEAR(tagging::computeRoiSharpness(_checkerboard(10, 10), cv::Mat()), 0.6542, 5e-5);
  EXPECT_EQ(tagging::computeRoiSharpness(cv::Mat(), cv::Mat()), 0.0);
}

TEST(MaximumLocalVariationTest, EdgePixelsMeetTheirMirrorImage) {
  // A ramp along x: every pixel differs by 10 from its horizontal neighbours;
  // the edge columns have only one neighbour that differs.
  cv::Mat ramp(3, 5, CV_8UC1);
  for (int x = 0; x < 5; ++x) ramp.col(x).setTo(10 * x);
  cv::Mat const map = ip::computeMLVMap(ramp);
  EXPECT_EQ(cv::countNonZero(map != 10), 0);
}

// The map as defined: the image against each of its eight neighbour windows
// of a copy padded by one mirrored pixel, one image-wide pass per window.
// The padding is isolated: a cut-out's border is its own edge, not the
// pixels around it in the image it was cut from.
cv::Mat _referenceMap(cv::Mat const& image) {
  cv::Mat padded;
  cv::copyMakeBorder(image, padded, 1, 1, 1, 1, cv::BORDER_REFLECT | cv::BORDER_ISOLATED);
  cv::Mat map = cv::Mat::zeros(image.size(), CV_8UC1);
  cv::Mat difference;
  for (cv::Point const offset :
       {cv::Point(0, 0), cv::Point(1, 0), cv::Point(2, 0), cv::Point(0, 1), cv::Point(2, 1),
        cv::Point(0, 2), cv::Point(1, 2), cv::Point(2, 2)}) {
    cv::absdiff(image, padded(cv::Rect(offset, image.size())), difference);
    cv::max(map, difference, map);
  }
  return map;
}

TEST(MaximumLocalVariationTest, OnePassMapEqualsTheEightWindowDefinition) {
  cv::Mat large(300, 517, CV_8UC1);
  cv::randu(large, 0, 256);
  cv::Mat const sizes[] = {cv::Mat(1, 1, CV_8UC1), cv::Mat(1, 9, CV_8UC1), cv::Mat(9, 1, CV_8UC1),
                           cv::Mat(2, 2, CV_8UC1), cv::Mat(3, 33, CV_8UC1), cv::Mat(33, 3, CV_8UC1),
                           cv::Mat(5, 64, CV_8UC1), cv::Mat(64, 65, CV_8UC1), large,
                           // not continuous: rows of a wider image
                           large(cv::Rect(3, 5, 101, 40))};
  for (cv::Mat image : sizes) {
    if (image.data != large.data && !image.isSubmatrix()) cv::randu(image, 0, 256);
    cv::Mat const map = ip::computeMLVMap(image);
    ASSERT_EQ(map.size(), image.size());
    EXPECT_EQ(cv::norm(map, _referenceMap(image), cv::NORM_INF), 0.0) << image.size();
  }
}

TEST(MaximumLocalVariationTest, ACutOutIsMeasuredLikeItsCopy) {
  // The padded map of a face cut out of a photo compared its edge pixels with
  // the photo's pixels around the cut-out, so a face measured differently
  // from a copy of the same pixels.
  cv::Mat photo(60, 80, CV_8UC1);
  cv::randu(photo, 0, 256);
  cv::Mat const face = photo(cv::Rect(10, 10, 30, 20));
  EXPECT_EQ(cv::norm(ip::computeMLVMap(face), ip::computeMLVMap(face.clone()), cv::NORM_INF), 0.0);
}

TEST(MaximumLocalVariationTest, APhotoMeasuresSharperThanItsBlurredCopy) {
  cv::Mat photo(300, 400, CV_8UC1, cv::Scalar(90));
  cv::rectangle(photo, cv::Rect(50, 60, 120, 90), cv::Scalar(220), cv::FILLED);
  cv::circle(photo, cv::Point(280, 180), 70, cv::Scalar(20), cv::FILLED);
  cv::Mat noise(photo.size(), CV_8UC1);
  cv::randn(noise, 0, 4);
  photo += noise;
  cv::Mat blurred;
  cv::GaussianBlur(photo, blurred, cv::Size(0, 0), 3.0);
  EXPECT_GT(tagging::computeRoiSharpness(photo, cv::Mat()),
            tagging::computeRoiSharpness(blurred, cv::Mat()) * 1.5);
}

TEST(MaximumLocalVariationTest, LargeRegionsAreHalvedBeforeMeasuring) {
  // A 2560-pixel short side is scaled to 1280, which averages a one-pixel
  // checkerboard to a flat grey.
  cv::Mat const region = _checkerboard(2560, 2600);
  cv::Mat mask(region.size(), CV_8UC1, cv::Scalar(255));
  EXPECT_LT(tagging::computeRoiSharpness(region, mask), 0.01);
  EXPECT_NEAR(tagging::computeRoiSharpness(region(cv::Rect(0, 0, 1280, 1280)), cv::Mat()), 0.22249,
              1e-5);
}

}  // namespace maximum_local_variation_test
}  // namespace qor::algorithms

/*
 * Table-driven tests of the raw utilities: when a preview counts as full size, how a camera crop
 * is reshaped to a preview's aspect ratio, which callbacks the preview decision calls, and how
 * EXIF orientations move pixels. Each case table states its inputs and the expected result, and
 * the loops print the failing case beside the mismatch.
 */
#include <optional>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "qor/raw/Utils.hpp"

namespace qor::raw {
namespace {

using utils::calculateCropping;
using utils::isPreviewFullSize;
using O = ImageOrientation;

struct FullSizeCase {
  ImageSize preview, full;
  std::optional<ImageSize> exact;
  bool expected;
};

TEST(RawUtils, PreviewFullSizeFollowsTheNearEqualityRule) {
  // Rows 7 and 8 pin the width limit: 8000 - 7651 = 349 px passes and 8000 - 7650 = 350 px fails.
  // Row 3 differs by only 200 and 2 px, but 2 / 12 is 16.7 %, so it fails.
  const FullSizeCase cases[] = {
      {{6000, 4000}, {6024, 4024}, std::nullopt, true},   // 24 px, 0.4 %
      {{5000, 4000}, {6024, 4500}, std::nullopt, false},  // 1024 px; 500 px
      {{1000, 10}, {1200, 12}, std::nullopt, false},      // few pixels, but 16.7 %
      {{6100, 4100}, {6000, 4000}, std::nullopt, true},   // larger than the image
      {{0, 4000}, {6000, 4000}, ImageSize{6000, 4000}, false},
      {{1620, 1080}, {6000, 4000}, ImageSize{1620, 9}, true},  // exact width
      {{7651, 100}, {8000, 4000}, std::nullopt, true},         // 349 px and below 5 %
      {{7650, 100}, {8000, 4000}, std::nullopt, false},        // 350 px
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isPreviewFullSize(c.preview, c.full, c.exact), c.expected)
        << c.preview.first << "x" << c.preview.second;
  }
}

struct CropCase {
  ImageSize size;
  std::optional<ImageSize> camera, preview;
  ImageSize expected;
};

TEST(RawUtils, CroppingAdaptsTheCameraCropToThePreviewShape) {
  // Row 1: the 5800 camera width is kept and the height follows the 1620:1080 preview, 5800 * 1080
  // / 1620 = 3866.7, rounded to 3867. Row 4: the 6100 camera width exceeds the image, and the 4:3
  // preview gives a width of 4000 * 1600 / 1200 = 5333.
  const CropCase cases[] = {
      {{6000, 4000}, ImageSize{5800, 3900}, ImageSize{1620, 1080}, {5800, 3867}},
      {{6000, 4000}, std::nullopt, ImageSize{6000, 3376}, {6000, 3376}},
      {{6000, 4000}, std::nullopt, ImageSize{1600, 900}, {6000, 3375}},
      {{6000, 4000}, ImageSize{6100, 4000}, ImageSize{1600, 1200}, {5333, 4000}},
      {{6000, 4000}, std::nullopt, std::nullopt, {6000, 4000}},
      {{6000, 4000}, ImageSize{6000, 4000}, ImageSize{1620, 1080}, {6000, 4000}},
      {{6000, 4000}, ImageSize{5800, 3900}, std::nullopt, {5800, 3900}},
      {{6000, 4000},
       ImageSize{5800, 3900},
       ImageSize{7000, 100},
       {5800, 3900}},  // preview does not fit
      {{6000, 4000}, ImageSize{0, 3900}, ImageSize{0, 0}, {6000, 4000}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(calculateCropping(c.size, c.camera, c.preview), c.expected);
  }
}

TEST(RawUtils, UsePreviewAsksOnlyWhatItNeeds) {
  // The counters show that neither callback runs when the first argument is false, that a limit of
  // 0 never asks for the size, and that a non-zero limit never asks isFull.
  int sizeAsked = 0;
  int fullAsked = 0;
  ImageSize size{1000, 1000};
  const auto previewSize = [&] {
    ++sizeAsked;
    return size;
  };
  const auto isFull = [&] {
    ++fullAsked;
    return true;
  };
  EXPECT_FALSE(utils::usePreview(false, 0, previewSize, isFull));
  EXPECT_EQ(sizeAsked + fullAsked, 0);
  EXPECT_TRUE(utils::usePreview(true, 0, previewSize, isFull));
  EXPECT_EQ(sizeAsked, 0);
  EXPECT_EQ(fullAsked, 1);
  // 1000 x 1000 is exactly 1000000 pixels and passes; 999 x 1000 is below the limit and fails.
  EXPECT_TRUE(utils::usePreview(true, 1000000, previewSize, isFull));
  size = {999, 1000};
  EXPECT_FALSE(utils::usePreview(true, 1000000, previewSize, isFull));
  EXPECT_EQ(fullAsked, 1);
}

TEST(RawUtils, RotatedPreviewNeedsOppositeShapes) {
  // A landscape 160 x 120 preview of a portrait 4000 x 6000 image counts as rotated only under a
  // 90-degree turn or orientation 0, not under a square preview or a 180-degree turn.
  EXPECT_TRUE(utils::isRotatedPreview(160, 120, 4000, 6000, O::rotate90Clockwise));
  EXPECT_FALSE(utils::isRotatedPreview(120, 160, 4000, 6000, O::rotate90Clockwise));
  EXPECT_FALSE(utils::isRotatedPreview(100, 100, 4000, 6000, O::rotate90Clockwise));
  EXPECT_FALSE(utils::isRotatedPreview(160, 120, 4000, 6000, O::rotate180));
  EXPECT_TRUE(utils::isRotatedPreview(160, 120, 4000, 6000, static_cast<O>(0)));
}

// A 4 x 2 image whose pixel values are their row-major index.
cv::Mat _numbered() {
  cv::Mat image(2, 4, CV_8UC1);
  // Pixel i goes to row i / 4 and column i % 4.
  for (int i = 0; i < 8; ++i) image.at<unsigned char>(i / 4, i % 4) = static_cast<unsigned char>(i);
  return image;
}

TEST(RawUtils, OrientationsTurnPixelsAsExifDefines) {
  // Stored:  0 1 2 3 / 4 5 6 7. Expected display image, row-major.
  struct Case {
    std::uint32_t orientation;
    int width;
    std::vector<int> pixels;
  };
  const Case cases[] = {
      {1, 4, {0, 1, 2, 3, 4, 5, 6, 7}}, {2, 4, {3, 2, 1, 0, 7, 6, 5, 4}},
      {3, 4, {7, 6, 5, 4, 3, 2, 1, 0}}, {4, 4, {4, 5, 6, 7, 0, 1, 2, 3}},
      {5, 2, {0, 4, 1, 5, 2, 6, 3, 7}}, {6, 2, {4, 0, 5, 1, 6, 2, 7, 3}},
      {7, 2, {7, 3, 6, 2, 5, 1, 4, 0}}, {8, 2, {3, 7, 2, 6, 1, 5, 0, 4}},
      {9, 4, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    cv::Mat image = _numbered();
    utils::applyImageOrientation(image, static_cast<O>(c.orientation));
    ASSERT_EQ(image.cols, c.width) << c.orientation;
    std::vector<int> pixels;
    for (int r = 0; r < image.rows; ++r)
      for (int col = 0; col < image.cols; ++col) pixels.push_back(image.at<unsigned char>(r, col));
    EXPECT_EQ(pixels, c.pixels) << c.orientation;
    // Reverting brings the stored pixels back.
    utils::applyImageOrientation(image,
                                 utils::revertImageOrientation(static_cast<O>(c.orientation)));
    EXPECT_EQ(cv::countNonZero(image != _numbered()), 0) << c.orientation;
  }
  cv::Mat kept = _numbered();
  // A predicate that answers false keeps the stored 4-column image unturned.
  utils::applyImageOrientation(kept, O::rotate90Clockwise, [] { return false; });
  EXPECT_EQ(kept.cols, 4);
  EXPECT_EQ(utils::revertImageOrientation(static_cast<O>(0)), O::normal);
}

}  // namespace
}  // namespace qor::raw

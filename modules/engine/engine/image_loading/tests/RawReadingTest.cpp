#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "BuildPaths.hpp"
#include "ImageLoadingTestSupport.hpp"
#include "TestFiles.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"

// End to end through the image-reading library's real back ends, on DNG,
// camera-raw and TIFF files that the library's fixture writers make. The
// order and fallback rules themselves are covered with scripted readers in
// RawDecodingTest.cpp.
namespace qor::tessiv::engine::image_loading_test {
namespace {

namespace handler = image_handler;
namespace fixtures = raw::testing;

cv::Mat load(std::string const& uri, std::uint32_t minPreview, std::uint32_t orientation) {
  UnregisteredImage image(uri);
  image.setImageProperties(ImageProperties(static_cast<ExifOrientation>(orientation), false));
  return handler::loadResource(image, 32, minPreview, minPreview);
}

// Which corner holds the red quarter that the fixtures paint top-left in
// stored orientation (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right;
// -1 when none is clearly red).
int redCorner(cv::Mat const& image) {
  for (int corner = 0; corner < 4; ++corner) {
    int const x = corner % 2 == 0 ? image.cols / 8 : image.cols - 1 - image.cols / 8;
    int const y = corner < 2 ? image.rows / 8 : image.rows - 1 - image.rows / 8;
    cv::Vec3b const p = image.at<cv::Vec3b>(y, x);
    if (p[2] > 180 && p[1] < 90 && p[0] < 90) return corner;
  }
  return -1;
}

class RawReading : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { handler::initialize(QOR_RAW_RESOURCE_DIR); }
  TempFolder folder_;
};

TEST_F(RawReading, InitializeRefusesAFolderWithoutProfiles) {
  std::string const folder = folder_.file("no-profiles");
  expectTessivError([&] { handler::initialize(folder); }, 100,
                    "ImageHandler: Initialization of Raw-Module failed with colorProfilesPath: \"" +
                        folder + "\"");
  EXPECT_NO_THROW(handler::initialize(QOR_RAW_RESOURCE_DIR));
}

// A 256 x 192 DNG stored with orientation 6 and JPEG previews of 64 x 48 and
// 128 x 96: a preview large enough is used (already turned by the reader);
// otherwise the raw data is developed and turned here. As a ".nef" the same
// file goes through LibRaw. A caller's orientation 8 replaces the file's.
TEST_F(RawReading, DngAndCameraRawUsePreviewOrDevelopment) {
  fixtures::DngOptions options;
  options.orientation = 6;
  auto const dng = fixtures::dngFile(options);
  writeFile(folder_.file("photo.dng"), dng);
  writeFile(folder_.file("photo.nef"), dng);
  struct Case {
    std::string name;
    std::uint32_t minPreview;
    std::uint32_t orientation;
    cv::Size size;
    int redCorner;
  };
  std::vector<Case> const cases = {
      {"photo.dng", 100, 0, {96, 128}, 1},   {"photo.dng", 100, 8, {96, 128}, 2},
      {"photo.dng", 1000, 0, {192, 256}, 1}, {"photo.dng", 1000, 8, {192, 256}, 2},
      {"photo.nef", 100, 0, {96, 128}, 1},   {"photo.nef", 100, 8, {96, 128}, 2},
      {"photo.nef", 1000, 0, {192, 256}, 1}, {"photo.nef", 1000, 8, {192, 256}, 2},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name + " min preview " + std::to_string(c.minPreview) + " orientation " +
                 std::to_string(c.orientation));
    cv::Mat const image = load(fileUri(folder_, c.name), c.minPreview, c.orientation);
    EXPECT_EQ(image.size(), c.size);
    EXPECT_EQ(redCorner(image), c.redCorner);
  }
}

// TIFF files on disk are read by the image-reading library, not by OpenCV:
// its EXIF thumbnail serves as preview, the full image otherwise.
TEST_F(RawReading, TiffOnDiskGoesThroughTheImageReadingLibrary) {
  writeFile(folder_.file("photo.tif"), fixtures::tiffWithThumbnail(fixtures::testImage(400, 300), 6,
                                                                   fixtures::testImage(160, 120)));
  cv::Mat const preview = load(fileUri(folder_, "photo.tif"), 100, 0);
  EXPECT_EQ(preview.size(), cv::Size(120, 160));
  EXPECT_EQ(redCorner(preview), 1);

  cv::Mat const developed = load(fileUri(folder_, "photo.tif"), 1000, 0);
  EXPECT_EQ(developed.size(), cv::Size(300, 400));
  EXPECT_EQ(redCorner(developed), 1);
}

// A missing camera raw file was reported with the last back end's message,
// "RawReaderMac::RawReaderMac(): Camera raw and DNG files are excluded.".
TEST_F(RawReading, MissingFileIsReportedAsMissingWhateverItsType) {
  for (std::string const name : {"missing.cr3", "missing.dng", "missing.psd", "missing.tif"}) {
    std::string const uri = fileUri(folder_, name);
    expectTessivError(
        [&] { load(uri, 100, 0); }, 103,
        "ImageHandler: Could not open image \"" + uri + "\" (raw-module): file does not exist");
  }
}

}  // namespace
}  // namespace qor::tessiv::engine::image_loading_test

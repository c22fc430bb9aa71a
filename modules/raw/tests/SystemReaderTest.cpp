/*
 * Tests the reader built for ProviderMode::system against small files generated into a temporary
 * folder. Before each test the fixture writes three inputs: a 400 x 300 JPEG turned by EXIF
 * orientation 6 with a 160 x 120 thumbnail, a 480 x 320 TIFF with orientation 8 and a 160 x 90
 * thumbnail, and a plain 90 x 60 PNG. Each test makes its own reader for one file and checks
 * sizes, orientation, previews and status messages. The red top-left quarter that every test image
 * carries shows how the pixels were turned.
 */
#include "ReaderTestSupport.hpp"

namespace qor::raw {
namespace {

using Code = RawModuleStatusCodes;
using testing::decode;
using testing::redQuarter;
using testing::sizeOf;

class SystemReader : public ::testing::Test {
 protected:
  void SetUp() override {
    // 400 x 300, EXIF orientation 6 (turn clockwise), a 160 x 120 thumbnail.
    testing::writeFile(jpeg_, testing::jpegWithExif(testing::testImage(400, 300), 6,
                                                    testing::testImage(160, 120)));
    // A 16:9 thumbnail of a 3:2 image: development is cropped to 16:9.
    testing::writeFile(tiff_, testing::tiffWithThumbnail(testing::testImage(480, 320), 8,
                                                         testing::testImage(160, 90)));
    cv::imwrite(png_, testing::testImage(90, 60));
  }

  // Declared before the paths below because members are initialised in declaration order and the
  // paths are built with folder_.file().
  testing::TempFolder folder_;
  std::string jpeg_ = folder_.file("rotated.jpg");
  std::string tiff_ = folder_.file("scan.TIF");
  std::string png_ = folder_.file("plain.png");
};

// The thumbnail is 16:9, so the 480-wide image is reported and developed as 480 x (480 * 9 / 16) =
// 480 x 270. Orientation 8 turns the stored 160 x 90 preview to 90 x 160 and moves the red
// top-left quarter to bottom left, quarter 2.
TEST_F(SystemReader, CropsTiffToThePreviewShape) {
  auto reader = testing::makeReader(tiff_, ProviderMode::system);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->getSize().second, (ImageSize{480, 270}));
  EXPECT_EQ(reader->getOrientation().second, ImageOrientation::rotate90CounterClockwise);
  auto [status, developed] = reader->developRaw();
  ASSERT_EQ(status.code, Code::success) << status.message;
  EXPECT_EQ(sizeOf(decode(developed)), (ImageSize{480, 270}));
  auto [previewStatus, preview] = reader->readPreview(0, 0);
  ASSERT_EQ(previewStatus.code, Code::success) << previewStatus.message;
  EXPECT_EQ(sizeOf(decode(preview)), (ImageSize{90, 160}));
  EXPECT_EQ(redQuarter(decode(preview)), 2);  // top left turned counter-clockwise
}

// OpenCV's TIFF decoder turns some TIFF files by their tag itself; developed
// images must still come out as stored, and previews turned exactly once.
TEST_F(SystemReader, TiffDevelopsAsStoredWhateverItsOrientation) {
  // Indexed by orientation - 1. Orientation 6 turns clockwise, so the red top-left quarter ends
  // top right (1); orientation 8 turns counter-clockwise, so it ends bottom left (2).
  const int expectedPreviewQuarter[] = {0, 1, 3, 2, 0, 1, 3, 2};
  for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
    // Each orientation gets its own file, so no reader sees an earlier one.
    const std::string path = folder_.file("o" + std::to_string(orientation) + ".tiff");
    testing::writeFile(path, testing::tiffWithThumbnail(testing::testImage(96, 64), orientation,
                                                        testing::testImage(48, 32)));
    auto reader = testing::makeReader(path, ProviderMode::system);
    ASSERT_NE(reader, nullptr);
    const cv::Mat developed = decode(reader->developRaw().second);
    EXPECT_EQ(sizeOf(developed), (ImageSize{96, 64})) << orientation;
    EXPECT_EQ(redQuarter(developed), 0) << orientation;
    const cv::Mat preview = decode(reader->createPreview(0, 0, 1.0f).second);
    EXPECT_EQ(redQuarter(preview), expectedPreviewQuarter[orientation - 1]) << orientation;
  }
}

// A PNG written by OpenCV carries no thumbnail and no orientation, so every preview call reports
// previewUnavailable while development still works.
TEST_F(SystemReader, FileWithoutThumbnailHasNoPreview) {
  auto reader = testing::makeReader(png_, ProviderMode::system);
  ASSERT_NE(reader, nullptr);
  auto [previewStatus, preview] = reader->readPreview(0, 0);
  EXPECT_TRUE(testing::failedWith(previewStatus, Code::previewUnavailable,
                                  "readPreview(): No preview available"));
  auto [sizeStatus, previewSize] = reader->getPreviewSize();
  EXPECT_TRUE(testing::failedWith(sizeStatus, Code::previewUnavailable,
                                  "RawReaderMac::getPreviewSize(): No preview found"));
  EXPECT_EQ(previewSize, (ImageSize{0, 0}));
  auto [fullStatus, full] = reader->isPreviewFullSize();
  EXPECT_TRUE(testing::failedWith(fullStatus, Code::previewUnavailable,
                                  "isPreviewFullSize(): No preview available"));
  EXPECT_EQ(reader->extractPreview(folder_.file("out.jpg")).message,
            "extractPreview(): No preview available");
  // Development uses the whole image.
  EXPECT_EQ(sizeOf(decode(reader->developRaw().second)), (ImageSize{90, 60}));
  EXPECT_EQ(reader->getOrientation().second, ImageOrientation::normal);
}

// Every call reports its own message and leaves its value at the default: size 0 x 0 and
// orientation normal.
TEST_F(SystemReader, MissingFileFailsWithoutThrowing) {
  auto reader = testing::makeReader(folder_.file("gone.png"), ProviderMode::system);
  ASSERT_NE(reader, nullptr);  // construction does not look at the file
  auto [sizeStatus, size] = reader->getSize();
  EXPECT_TRUE(testing::failedWith(sizeStatus, Code::readError,
                                  "RawReaderMac::getSize(): Width or Height == 0"));
  EXPECT_EQ(size, (ImageSize{0, 0}));
  auto [orientationStatus, orientation] = reader->getOrientation();
  EXPECT_TRUE(testing::failedWith(orientationStatus, Code::readError,
                                  "getOrientation(): Could not create image source"));
  EXPECT_EQ(orientation, ImageOrientation::normal);
  EXPECT_EQ(reader->developRaw().first.message,
            "RawReaderMac::calculateCropping(): Could not create image source");
  EXPECT_EQ(reader->readPreview(0, 0).first.message,
            "readPreview(): Could not create image source");
}

TEST_F(SystemReader, DevelopToFileUsesThePreviewOnlyWhenGoodEnough) {
  auto reader = testing::makeReader(jpeg_, ProviderMode::system);
  ASSERT_NE(reader, nullptr);
  // minPixels is compared with the thumbnail's width times height, and the bound is inclusive: 160
  // * 120 = 19200 uses the thumbnail, while 19201 falls back to full development, as allowPreview
  // false always does.
  struct Case {
    bool allowPreview;
    std::uint32_t minPixels;
    ImageSize expected;
  };
  const Case cases[] = {
      {false, 0, {400, 300}},
      {true, 0, {400, 300}},          // the thumbnail is not full size
      {true, 160 * 120, {160, 120}},  // enough pixels: the stored thumbnail
      {true, 160 * 120 + 1, {400, 300}},
  };
  for (const auto& c : cases) {
    const std::string target = folder_.file("developed.jpg");
    // Each case overwrites the same target, which is read with IMREAD_IGNORE_ORIENTATION so that
    // the stored shape is compared.
    const StatusResult status = reader->developRaw(target, c.allowPreview, c.minPixels);
    ASSERT_EQ(status.code, Code::success) << status.message;
    EXPECT_EQ(sizeOf(cv::imread(target, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION)),
              c.expected)
        << c.allowPreview << " " << c.minPixels;
  }
}

}  // namespace
}  // namespace qor::raw

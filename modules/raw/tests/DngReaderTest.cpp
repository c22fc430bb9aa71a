#include <algorithm>

#include "ReaderTestSupport.hpp"

namespace qor::raw {
namespace {

using Code = RawModuleStatusCodes;
using testing::decode;
using testing::redQuarter;
using testing::sizeOf;

class DngReader : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::DngOptions turned;
    turned.orientation = 6;
    testing::writeFile(turned_, testing::dngFile(turned));
    testing::DngOptions rgbPreviewOnly;
    rgbPreviewOnly.jpegPreviews = {};
    rgbPreviewOnly.uncompressedPreview = true;
    testing::writeFile(noJpeg_, testing::dngFile(rgbPreviewOnly));
  }

  testing::TempFolder folder_;
  std::string turned_ = folder_.file("turned.dng");
  std::string noJpeg_ = folder_.file("no-jpeg.DNG");
};

TEST_F(DngReader, FindsTheLargestJpegPreviewAndTheDefaultSize) {
  auto reader = testing::makeReader(turned_, ProviderMode::dng);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->getSize().second, (ImageSize{256, 192}));
  EXPECT_EQ(reader->getOrientation().second, ImageOrientation::rotate90Clockwise);
  auto [previewStatus, previewSize] = reader->getPreviewSize();
  EXPECT_EQ(previewStatus.code, Code::success);
  EXPECT_EQ(previewSize, (ImageSize{128, 96}));  // listed after the 64 x 48 one
  auto [fullStatus, full] = reader->isPreviewFullSize();
  EXPECT_EQ(fullStatus.code, Code::success);
  EXPECT_FALSE(full);
}

TEST_F(DngReader, PreviewIsTurnedAndExtractedUnchanged) {
  auto reader = testing::makeReader(turned_, ProviderMode::dng);
  ASSERT_NE(reader, nullptr);
  auto [status, bytes] = reader->readPreview(0, 0);
  ASSERT_EQ(status.code, Code::success) << status.message;
  const cv::Mat preview = decode(bytes);
  EXPECT_EQ(sizeOf(preview), (ImageSize{96, 128}));
  EXPECT_EQ(redQuarter(preview), 1);
  EXPECT_EQ(sizeOf(decode(reader->readPreview(0, 64).second)), (ImageSize{48, 64}));

  auto [small, none] = reader->readPreview(2000, 0);
  EXPECT_EQ(small.code, Code::previewUnavailable);
  EXPECT_EQ(small.message, "RawReaderDngSdk::readPreview(): Preview too small");
  EXPECT_TRUE(none.empty());

  // The stored JPEG, byte for byte.
  const std::string target = folder_.file("preview.jpg");
  ASSERT_EQ(reader->extractPreview(target).code, Code::success);
  const testing::Bytes extracted = testing::readFile(target);
  const testing::Bytes file = testing::readFile(turned_);
  EXPECT_EQ(sizeOf(decode(extracted)), (ImageSize{128, 96}));
  EXPECT_NE(std::search(file.begin(), file.end(), extracted.begin(), extracted.end()), file.end());
  const StatusResult failed = reader->extractPreview(folder_.file("missing/preview.jpg"));
  EXPECT_EQ(failed.code, Code::writeError);
  EXPECT_EQ(failed.message, "RawReaderDngSdk::extractPreview(): Unable to write to image file");
}

TEST_F(DngReader, DevelopsThroughLibRaw) {
  auto reader = testing::makeReader(turned_, ProviderMode::dng);
  ASSERT_NE(reader, nullptr);
  auto [status, developed] = reader->developRaw();
  ASSERT_EQ(status.code, Code::success) << status.message;
  const cv::Mat stored = decode(developed);
  EXPECT_EQ(sizeOf(stored), (ImageSize{256, 192}));
  EXPECT_EQ(redQuarter(stored), 0);

  auto [createStatus, created] = reader->createPreview(0, 0, 0.8f);
  ASSERT_EQ(createStatus.code, Code::success) << createStatus.message;
  const cv::Mat display = decode(created);
  EXPECT_EQ(sizeOf(display), (ImageSize{192, 256}));
  EXPECT_EQ(redQuarter(display), 1);
  EXPECT_EQ(sizeOf(decode(reader->createPreview(90, 120, 0.8f).second)), (ImageSize{90, 120}));

  const std::string target = folder_.file("developed.jpg");
  ASSERT_EQ(reader->developRaw(target).code, Code::success);
  EXPECT_EQ(sizeOf(cv::imread(target)), (ImageSize{256, 192}));
  const StatusResult failed = reader->developRaw(folder_.file("missing/developed.jpg"));
  EXPECT_EQ(failed.code, Code::writeError);
  EXPECT_EQ(failed.message, "RawReaderDngSdk::developRaw(targetPath): Unable to write to image file");
}

TEST_F(DngReader, DevelopsTheDefaultCropAtTheDefaultScale) {
  testing::DngOptions options;
  options.cropOrigin = {16, 12};
  options.cropSize = {224, 168};
  options.scale = {2, 1};
  const std::string path = folder_.file("cropped.dng");
  testing::writeFile(path, testing::dngFile(options));
  auto reader = testing::makeReader(path, ProviderMode::dng);
  ASSERT_NE(reader, nullptr);
  // Width 224 x 2; height 168 x 1 / 2 x 2.
  EXPECT_EQ(reader->getSize().second, (ImageSize{448, 168}));
  auto [status, developed] = reader->developRaw();
  ASSERT_EQ(status.code, Code::success) << status.message;
  EXPECT_EQ(sizeOf(decode(developed)), (ImageSize{448, 168}));
}

TEST_F(DngReader, UncompressedPreviewsDoNotCount) {
  auto reader = testing::makeReader(noJpeg_, ProviderMode::dng);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->readPreview(0, 0).first.message, "RawReaderDngSdk::readPreview(): No preview found");
  EXPECT_EQ(reader->readPreview(0, 0).first.code, Code::previewUnavailable);
  EXPECT_EQ(reader->extractPreview(folder_.file("p.jpg")).message,
            "RawReaderDngSdk::extractPreview(): No preview found");
  auto [sizeStatus, size] = reader->getPreviewSize();
  EXPECT_EQ(sizeStatus.code, Code::previewUnavailable);
  EXPECT_EQ(sizeStatus.message, "RawReaderDngSdk::getPreviewSize(): No preview found");
  EXPECT_EQ(size, (ImageSize{0, 0}));
  auto [fullStatus, full] = reader->isPreviewFullSize();
  EXPECT_EQ(fullStatus.code, Code::success);
  EXPECT_FALSE(full);
  // Development falls back from the missing preview to the raw data.
  const std::string target = folder_.file("developed.jpg");
  ASSERT_EQ(reader->developRaw(target, true, 1).code, Code::success);
  EXPECT_EQ(sizeOf(cv::imread(target)), (ImageSize{256, 192}));
}

TEST_F(DngReader, DamagedFileAfterOpeningIsReportedAsDngError) {
  auto reader = testing::makeReader(turned_, ProviderMode::dng);
  ASSERT_NE(reader, nullptr);
  testing::writeFile(turned_, testing::Bytes{'I', 'I', 42, 0, 0x40, 0, 0, 0});
  auto [status, bytes] = reader->readPreview(0, 0);
  EXPECT_EQ(status.code, Code::internalError);
  EXPECT_EQ(status.message, "RawReaderDngSdk::readPreview(): Dng Exception: 100006");
  // Without a handler of its own the error is an unspecified one.
  EXPECT_EQ(reader->extractPreview(folder_.file("p.jpg")).message,
            "RawReaderDngSdk::extractPreview(): Unspecified error");
}

}  // namespace
}  // namespace qor::raw

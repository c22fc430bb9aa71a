/*
 * Tests the DNG back end on DNG files built by the test support: a turned file with a stored JPEG
 * preview, and one whose only preview is uncompressed RGB. They check that extraction copies the
 * stored JPEG and that development applies the default crop and scale. They also check that
 * uncompressed previews count as absent, and how a file damaged after the reader opened it is
 * reported.
 */
#include <algorithm>

#include "ReaderTestSupport.hpp"

namespace qor::raw {
namespace {

using Code = RawModuleStatusCodes;
using testing::decode;
using testing::sizeOf;

class DngReader : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::writeTurnedDng(turned_);
    testing::DngOptions rgbPreviewOnly;
    rgbPreviewOnly.jpegPreviews = {};
    rgbPreviewOnly.uncompressedPreview = true;
    testing::writeFile(noJpeg_, testing::dngFile(rgbPreviewOnly));
  }

  testing::TempFolder folder_;
  std::string turned_ = folder_.file("turned.dng");
  std::string noJpeg_ = folder_.file("no-jpeg.DNG");
};

// The stored JPEG, byte for byte.
TEST_F(DngReader, ExtractsTheStoredPreviewUnchanged) {
  auto reader = testing::makeReader(turned_, ProviderMode::dng);
  ASSERT_NE(reader, nullptr);
  const std::string target = folder_.file("preview.jpg");
  ASSERT_EQ(reader->extractPreview(target).code, Code::success);
  const testing::Bytes extracted = testing::readFile(target);
  const testing::Bytes file = testing::readFile(turned_);
  EXPECT_EQ(sizeOf(decode(extracted)), (ImageSize{128, 96}));
  // The extracted bytes must appear verbatim inside the DNG, which shows that the preview was not
  // re-encoded.
  EXPECT_NE(std::search(file.begin(), file.end(), extracted.begin(), extracted.end()), file.end());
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
  // The developed image has exactly the size getSize reports, so both apply the same crop and
  // scale.
  EXPECT_EQ(sizeOf(decode(developed)), (ImageSize{448, 168}));
}

TEST_F(DngReader, UncompressedPreviewsDoNotCount) {
  auto reader = testing::makeReader(noJpeg_, ProviderMode::dng);
  ASSERT_NE(reader, nullptr);
  EXPECT_TRUE(testing::failedWith(reader->readPreview(0, 0).first, Code::previewUnavailable,
                                  "RawReaderDngSdk::readPreview(): No preview found"));
  EXPECT_EQ(reader->extractPreview(folder_.file("p.jpg")).message,
            "RawReaderDngSdk::extractPreview(): No preview found");
  auto [sizeStatus, size] = reader->getPreviewSize();
  EXPECT_TRUE(testing::failedWith(sizeStatus, Code::previewUnavailable,
                                  "RawReaderDngSdk::getPreviewSize(): No preview found"));
  EXPECT_EQ(size, (ImageSize{0, 0}));
  auto [fullStatus, full] = reader->isPreviewFullSize();
  EXPECT_EQ(fullStatus.code, Code::success);
  // Unlike getPreviewSize, isPreviewFullSize succeeds and answers false when there is no preview.
  EXPECT_FALSE(full);
  // Development falls back from the missing preview to the raw data.
  const std::string target = folder_.file("developed.jpg");
  ASSERT_EQ(reader->developRaw(target, true, 1).code, Code::success);
  EXPECT_EQ(sizeOf(cv::imread(target)), (ImageSize{256, 192}));
}

TEST_F(DngReader, DamagedFileAfterOpeningIsReportedAsDngError) {
  auto reader = testing::makeReader(turned_, ProviderMode::dng);
  ASSERT_NE(reader, nullptr);
  // The file is overwritten after the reader was made. It becomes an 8-byte little-endian header
  // whose first directory offset, 0x40, lies beyond the bytes written.
  testing::writeFile(turned_, testing::Bytes{'I', 'I', 42, 0, 0x40, 0, 0, 0});
  auto [status, bytes] = reader->readPreview(0, 0);
  EXPECT_TRUE(testing::failedWith(status, Code::internalError,
                                  "RawReaderDngSdk::readPreview(): Dng Exception: 100006"));
  // Without a handler of its own the error is an unspecified one.
  EXPECT_EQ(reader->extractPreview(folder_.file("p.jpg")).message,
            "RawReaderDngSdk::extractPreview(): Unspecified error");
}

}  // namespace
}  // namespace qor::raw

#include "ReaderTestSupport.hpp"

namespace qor::raw {
namespace {

using Code = RawModuleStatusCodes;
using testing::decode;
using testing::redQuarter;
using testing::sizeOf;

// The DNG fixture under a camera extension: LibRaw recognises files by their
// content, so it develops it as a camera raw file.
class LibRawReader : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::DngOptions options;
    options.orientation = 6;
    testing::writeFile(turned_, testing::dngFile(options));
    testing::writeFile(upright_, testing::dngFile({}));
  }

  testing::TempFolder folder_;
  std::string turned_ = folder_.file("turned.nef");
  std::string upright_ = folder_.file("upright.NEF");
};

TEST_F(LibRawReader, ReportsStoredSizesAndTheFileOrientation) {
  auto reader = testing::makeReader(turned_, ProviderMode::libRaw);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->getOrientation().second, ImageOrientation::rotate90Clockwise);
  auto [sizeStatus, size] = reader->getSize();
  EXPECT_EQ(sizeStatus.code, Code::success) << sizeStatus.message;
  EXPECT_EQ(size, (ImageSize{256, 192}));
  auto [previewStatus, previewSize] = reader->getPreviewSize();
  EXPECT_EQ(previewStatus.code, Code::success) << previewStatus.message;
  EXPECT_EQ(previewSize.first * 3, previewSize.second * 4);  // stored, landscape
  EXPECT_EQ(reader->isPreviewFullSize().first.code, Code::success);
}

TEST_F(LibRawReader, DevelopsStoredAndPreviewsDisplayOrientation) {
  auto reader = testing::makeReader(turned_, ProviderMode::libRaw);
  ASSERT_NE(reader, nullptr);
  auto [status, developed] = reader->developRaw();
  ASSERT_EQ(status.code, Code::success) << status.message;
  const cv::Mat stored = decode(developed);
  EXPECT_EQ(sizeOf(stored), (ImageSize{256, 192}));
  EXPECT_EQ(redQuarter(stored), 0);

  auto [createStatus, created] = reader->createPreview(0, 0, 0.9f);
  ASSERT_EQ(createStatus.code, Code::success) << createStatus.message;
  const cv::Mat display = decode(created);
  EXPECT_EQ(sizeOf(display), (ImageSize{192, 256}));
  EXPECT_EQ(redQuarter(display), 1);
  EXPECT_EQ(sizeOf(decode(reader->createPreview(60, 80, 0.5f).second)), (ImageSize{60, 80}));

  // The reader can be used again after each development.
  EXPECT_EQ(sizeOf(decode(reader->developRaw().second)), (ImageSize{256, 192}));
}

TEST_F(LibRawReader, ThumbnailIsTurnedForReadingAndStoredForExtraction) {
  auto reader = testing::makeReader(turned_, ProviderMode::libRaw);
  ASSERT_NE(reader, nullptr);
  auto [status, bytes] = reader->readPreview(0, 0);
  ASSERT_EQ(status.code, Code::success) << status.message;
  const cv::Mat preview = decode(bytes);
  EXPECT_LT(preview.cols, preview.rows);
  EXPECT_EQ(redQuarter(preview), 1);

  auto [scaledStatus, scaled] = reader->readPreview(0, 40);
  ASSERT_EQ(scaledStatus.code, Code::success);
  EXPECT_EQ(sizeOf(decode(scaled)), (ImageSize{30, 40}));

  auto [small, none] = reader->readPreview(2000, 0);
  EXPECT_EQ(small.code, Code::previewUnavailable);
  EXPECT_EQ(small.message, "RawReaderLibRaw::readPreview(): Read preview too small");
  EXPECT_TRUE(none.empty());

  const std::string target = folder_.file("preview.jpg");
  const StatusResult extracted = reader->extractPreview(target);
  ASSERT_EQ(extracted.code, Code::success) << extracted.message;
  const cv::Mat storedPreview = cv::imread(target, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
  EXPECT_GT(storedPreview.cols, storedPreview.rows);
  EXPECT_EQ(redQuarter(storedPreview), 0);
}

TEST_F(LibRawReader, WritesFilesAndReportsUnwritableTargets) {
  auto reader = testing::makeReader(upright_, ProviderMode::libRaw);
  ASSERT_NE(reader, nullptr);
  const std::string target = folder_.file("developed.jpg");
  ASSERT_EQ(reader->developRaw(target).code, Code::success);
  EXPECT_EQ(sizeOf(cv::imread(target)), (ImageSize{256, 192}));
  const StatusResult failed = reader->developRaw(folder_.file("missing/developed.jpg"));
  EXPECT_EQ(failed.code, Code::writeError);
  EXPECT_EQ(failed.message, "RawReaderLibRaw::developRaw(): Unable to write to image file");
  const StatusResult extractFailed = reader->extractPreview(folder_.file("missing/preview.jpg"));
  EXPECT_EQ(extractFailed.code, Code::writeError);
  EXPECT_EQ(extractFailed.message, "RawReaderLibRaw::extractPreview(): Unable to write to image file");
}

}  // namespace
}  // namespace qor::raw

/*
 * Exercises the ImageMagick back end on PSD files made by `writePsd`: how alpha is developed, the
 * preview calls it does not implement, and a truncated document. The suite runs `initialize` on
 * the resource folder once, before any test, and each test writes its document into its own
 * temporary folder.
 */
#include "BuildPaths.hpp"
#include "PsdFiles.hpp"
#include "ReaderTestSupport.hpp"

namespace qor::raw {
namespace {

using Code = RawModuleStatusCodes;
using testing::decode;
using testing::redQuarter;
using testing::sizeOf;

class PsdReader : public ::testing::Test {
 protected:
  // `initialize` must succeed before any reader in this suite is made.
  static void SetUpTestSuite() { ASSERT_EQ(initialize(QOR_RAW_RESOURCE_DIR).code, Code::success); }

  std::string write(const std::string& name, testing::PsdKind kind) {
    const std::string path = folder_.file(name);
    testing::writePsd(path, kind);
    return path;
  }

  testing::TempFolder folder_;
};

TEST_F(PsdReader, TransparencyBecomesBlack) {
  auto reader = testing::makeReader(write("clear.psd", testing::PsdKind::transparent),
                                    ProviderMode::imageMagick);
  ASSERT_NE(reader, nullptr);
  const cv::Mat developed = decode(reader->developRaw().second);
  ASSERT_EQ(sizeOf(developed), (ImageSize{64, 48}));
  // Samples a 16 x 32 block inside the transparent right half (x 40..55, y 8..39). A sum of
  // channel means under 30 means the area came out near black rather than grey.
  const cv::Scalar right = cv::mean(developed(cv::Rect(40, 8, 16, 32)));
  EXPECT_LT(right[0] + right[1] + right[2], 30.0);
  EXPECT_EQ(redQuarter(developed), 0);
}

TEST_F(PsdReader, PreviewsAreNotImplemented) {
  auto reader =
      testing::makeReader(write("rgb.psd", testing::PsdKind::rgb), ProviderMode::imageMagick);
  ASSERT_NE(reader, nullptr);
  auto [readStatus, bytes] = reader->readPreview(0, 0);
  EXPECT_TRUE(testing::failedWith(readStatus, Code::notImplemented,
                                  "RawReaderImageMagick::readPreview(): Not implemented"));
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(
      reader->extractPreview(folder_.file("p.jpg")).message,
      "RawReaderImageMagick::extractPreview(): Extract preview not implemented for this format");
  auto [sizeStatus, size] = reader->getPreviewSize();
  EXPECT_EQ(
      sizeStatus.message,
      "RawReaderImageMagick::getPreviewSize(): Reading preview not implemented for this format");
  EXPECT_EQ(size, (ImageSize{0, 0}));
  EXPECT_FALSE(reader->isPreviewFullSize().second);
  // So a develop-to-file always develops.
  const std::string target = folder_.file("developed.jpg");
  ASSERT_EQ(reader->developRaw(target, true, 1).code, Code::success);
  EXPECT_EQ(sizeOf(cv::imread(target)), (ImageSize{64, 48}));
}

TEST_F(PsdReader, DamagedDocumentFailsOnFirstPixelAccess) {
  const std::string path = write("damaged.psd", testing::PsdKind::rgb);
  testing::Bytes bytes = testing::readFile(path);
  // Keeping only the first third of the bytes leaves a document that may fail either when probed
  // or when developed, so both outcomes are accepted.
  bytes.resize(bytes.size() / 3);
  testing::writeFile(path, bytes);
  auto [status, reader] = makeRawReader(path, ProviderMode::imageMagick);
  if (!status.ok()) {
    // Probing already noticed it.
    EXPECT_EQ(status.code, Code::readError);
    return;
  }
  auto [developStatus, developed] = reader->developRaw();
  EXPECT_EQ(developStatus.code, Code::readError);
  // The develop failure carries the constructor's prefix, with the decoder's own text after the
  // colon, so only the prefix is compared.
  EXPECT_EQ(developStatus.message.rfind(
                "RawReaderImageMagick::RawReaderImageMagick(): Could not read image: ", 0),
            0u)
      << developStatus.message;
  EXPECT_TRUE(developed.empty());
}

}  // namespace
}  // namespace qor::raw

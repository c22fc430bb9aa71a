// Runs in a process of its own: the colour profile is process-wide, and these
// tests need a process in which it has not been loaded yet.
#include "BuildPaths.hpp"
#include "PsdFiles.hpp"
#include "ReaderTestSupport.hpp"

namespace qor::raw {
namespace {

using Code = RawModuleStatusCodes;

// Regression: the document counted as loaded before its colour conversion,
// so after a failed conversion later calls used the unconverted pixels.
TEST(PsdReaderWithoutProfile, FailedConversionIsRetriedOnceTheProfileIsThere) {
  testing::TempFolder folder;
  const std::string cmyk = folder.file("cmyk.psd");
  const std::string rgb = folder.file("rgb.psd");
  testing::writePsd(cmyk, testing::PsdKind::cmyk);
  testing::writePsd(rgb, testing::PsdKind::rgb);

  auto rgbReader = testing::makeReader(rgb, ProviderMode::imageMagick);
  ASSERT_NE(rgbReader, nullptr);
  EXPECT_EQ(rgbReader->developRaw().first.code, Code::success);  // sRGB needs no profile

  auto reader = testing::makeReader(cmyk, ProviderMode::imageMagick);
  ASSERT_NE(reader, nullptr);
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto [status, bytes] = reader->developRaw();
    EXPECT_EQ(status.code, Code::internalError);
    EXPECT_EQ(status.message,
              "RawReaderImageMagick: Not color profile loaded. Please call initialize() first");
    EXPECT_TRUE(bytes.empty());
  }
  auto [previewStatus, preview] = reader->createPreview(32, 24, 1.0f);
  EXPECT_EQ(previewStatus.message,
            "RawReaderImageMagick: Not color profile loaded. Please call initialize() first");

  ASSERT_EQ(initialize(QOR_RAW_RESOURCE_DIR).code, Code::success);
  auto [status, bytes] = reader->developRaw();
  ASSERT_EQ(status.code, Code::success) << status.message;
  EXPECT_EQ(testing::redQuarter(testing::decode(bytes)), 0);
}

}  // namespace
}  // namespace qor::raw

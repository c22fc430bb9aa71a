// What every back end does alike, run over one table of cases per behaviour;
// what only one back end does stays in that back end's own test file.
#include <optional>

#include "BuildPaths.hpp"
#include "PsdFiles.hpp"
#include "ReaderTestSupport.hpp"

namespace qor::raw {
namespace reader_back_ends_test {

using Code = RawModuleStatusCodes;
using testing::decode;
using testing::redQuarter;
using testing::sizeOf;

enum class Fixture {
  // 400 x 300, EXIF orientation 6 (turn clockwise), a 160 x 120 thumbnail.
  exifJpeg,
  // The 256 x 192 DNG fixture with orientation 6, under its own extension.
  turnedDng,
  // The same file under a camera extension: LibRaw recognises files by their
  // content, so it develops it as a camera raw file.
  turnedNef,
  uprightNef,
  rgbPsd,   // 64 x 48
  cmykPsd,  // 64 x 48
};

std::string _writeFixture(const testing::TempFolder& folder, Fixture fixture) {
  switch (fixture) {
    case Fixture::exifJpeg: {
      const std::string path = folder.file("rotated.jpg");
      testing::writeFile(path, testing::jpegWithExif(testing::testImage(400, 300), 6,
                                                     testing::testImage(160, 120)));
      return path;
    }
    case Fixture::turnedDng:
      return testing::writeTurnedDng(folder.file("turned.dng"));
    case Fixture::turnedNef:
      return testing::writeTurnedDng(folder.file("turned.nef"));
    case Fixture::uprightNef: {
      const std::string path = folder.file("upright.NEF");
      testing::writeFile(path, testing::dngFile({}));
      return path;
    }
    case Fixture::rgbPsd: {
      const std::string path = folder.file("rgb.psd");
      testing::writePsd(path, testing::PsdKind::rgb);
      return path;
    }
    case Fixture::cmykPsd: {
      const std::string path = folder.file("cmyk.PSD");
      testing::writePsd(path, testing::PsdKind::cmyk);
      return path;
    }
  }
  return {};
}

// A createPreview() call and what it must give.
struct CreatedPreview {
  std::uint32_t width;
  std::uint32_t height;
  float quality;
  ImageSize expected;
  int redQuarter;  // -1: not checked
};

struct ReaderCase {
  const char* name;
  ProviderMode mode;
  Fixture fixture;
  ImageSize size;  // getSize() and developRaw(), both in stored orientation
  ImageOrientation orientation;
  std::vector<CreatedPreview> created;
  const char* developWriteError;
  const char* extractWriteError;  // nullptr where extraction is not implemented
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

// The red quarter is top left as stored, top right once turned clockwise.
const ReaderCase kReaderCases[] = {
    {"system",
     ProviderMode::system,
     Fixture::exifJpeg,
     {400, 300},
     ImageOrientation::rotate90Clockwise,
     {{800, 600, 0.8f, {600, 800}, -1}, {0, 0, 1.5f, {300, 400}, 1}},
     "RawReaderMac::developRaw(): Unable to write to image file",
     "RawReaderMac::extractPreview(): Unable to write to image file"},
    {"libRaw",
     ProviderMode::libRaw,
     Fixture::turnedNef,
     {256, 192},
     ImageOrientation::rotate90Clockwise,
     {{0, 0, 0.9f, {192, 256}, 1}, {60, 80, 0.5f, {60, 80}, -1}},
     "RawReaderLibRaw::developRaw(): Unable to write to image file",
     "RawReaderLibRaw::extractPreview(): Unable to write to image file"},
    {"libRawUpright",
     ProviderMode::libRaw,
     Fixture::uprightNef,
     {256, 192},
     ImageOrientation::normal,
     {{0, 0, 0.9f, {256, 192}, 0}},
     "RawReaderLibRaw::developRaw(): Unable to write to image file",
     "RawReaderLibRaw::extractPreview(): Unable to write to image file"},
    {"dng",
     ProviderMode::dng,
     Fixture::turnedDng,
     {256, 192},
     ImageOrientation::rotate90Clockwise,
     {{0, 0, 0.8f, {192, 256}, 1}, {90, 120, 0.8f, {90, 120}, -1}},
     "RawReaderDngSdk::developRaw(targetPath): Unable to write to image file",
     "RawReaderDngSdk::extractPreview(): Unable to write to image file"},
    {"psdRgb",
     ProviderMode::imageMagick,
     Fixture::rgbPsd,
     {64, 48},
     ImageOrientation::normal,
     {{32, 24, 0.999f, {32, 24}, -1}},
     "RawReaderImageMagick::developRaw(): Unable to write to image file",
     nullptr},
    {"psdCmyk",
     ProviderMode::imageMagick,
     Fixture::cmykPsd,
     {64, 48},
     ImageOrientation::normal,
     {{32, 24, 0.999f, {32, 24}, -1}},
     "RawReaderImageMagick::developRaw(): Unable to write to image file",
     nullptr},
};

template <class Case>
class BackEndTest : public ::testing::TestWithParam<Case> {
 protected:
  // The Photoshop reader converts CMYK documents with the sRGB profile.
  static void SetUpTestSuite() { ASSERT_EQ(initialize(QOR_RAW_RESOURCE_DIR).code, Code::success); }

  void SetUp() override {
    const Case& c = this->GetParam();
    reader_ = testing::makeReader(_writeFixture(folder_, c.fixture), c.mode);
    ASSERT_NE(reader_, nullptr);
  }

  testing::TempFolder folder_;
  std::unique_ptr<RawReader> reader_;
};

using ReaderBackEnd = BackEndTest<ReaderCase>;

TEST_P(ReaderBackEnd, ReportsStoredSizeAndOrientation) {
  const ReaderCase& c = GetParam();
  auto [sizeStatus, size] = reader_->getSize();
  EXPECT_EQ(sizeStatus.code, Code::success) << sizeStatus.message;
  EXPECT_EQ(size, c.size);
  auto [orientationStatus, orientation] = reader_->getOrientation();
  EXPECT_EQ(orientationStatus.code, Code::success) << orientationStatus.message;
  EXPECT_EQ(orientation, c.orientation);
}

TEST_P(ReaderBackEnd, DevelopsStoredAndPreviewsInDisplayOrientation) {
  const ReaderCase& c = GetParam();
  auto [status, developed] = reader_->developRaw();
  ASSERT_EQ(status.code, Code::success) << status.message;
  const cv::Mat stored = decode(developed);
  EXPECT_EQ(sizeOf(stored), c.size);
  EXPECT_EQ(redQuarter(stored), 0);

  for (const CreatedPreview& p : c.created) {
    SCOPED_TRACE(std::to_string(p.width) + " x " + std::to_string(p.height));
    auto [createStatus, created] = reader_->createPreview(p.width, p.height, p.quality);
    ASSERT_EQ(createStatus.code, Code::success) << createStatus.message;
    const cv::Mat display = decode(created);
    EXPECT_EQ(sizeOf(display), p.expected);
    if (p.redQuarter >= 0) {
      EXPECT_EQ(redQuarter(display), p.redQuarter);
    }
  }

  // The reader can be used again after each development.
  EXPECT_EQ(sizeOf(decode(reader_->developRaw().second)), c.size);
}

// Regression: a JPEG that could not be written was reported as written.
TEST_P(ReaderBackEnd, WritesTheDevelopmentAndReportsUnwritableTargets) {
  const ReaderCase& c = GetParam();
  const std::string target = folder_.file("developed.jpg");
  ASSERT_EQ(reader_->developRaw(target).code, Code::success);
  EXPECT_EQ(sizeOf(cv::imread(target, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION)), c.size);

  const std::string missing = folder_.file("no-such-folder/out.jpg");
  EXPECT_TRUE(
      testing::failedWith(reader_->developRaw(missing), Code::writeError, c.developWriteError));
  EXPECT_EQ(reader_->developRaw(missing, true, 1).code, Code::writeError);
  if (c.extractWriteError != nullptr) {
    EXPECT_TRUE(testing::failedWith(reader_->extractPreview(missing), Code::writeError,
                                    c.extractWriteError));
  }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ReaderBackEnd, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The back ends that read a preview embedded in the file. Every fixture's
// previews are 4:3 landscape as stored.
struct EmbeddedPreviewCase {
  const char* name;
  ProviderMode mode;
  Fixture fixture;
  std::optional<ImageSize> storedSize;  // getPreviewSize(); only the shape where not given
  std::optional<ImageSize> turnedSize;  // readPreview(0, 0); only the shape where not given
  std::uint32_t enoughMinSize;          // one side of the turned preview reaches it
  std::uint32_t tooLargeMinSize;        // both sides fall short of it
  const char* tooSmallMessage;
  std::uint32_t maxPixelSize;
  ImageSize scaledSize;  // readPreview(0, maxPixelSize)
};

void PrintTo(const EmbeddedPreviewCase& c, std::ostream* os) { *os << c.name; }

const EmbeddedPreviewCase kEmbeddedPreviewCases[] = {
    {"system",
     ProviderMode::system,
     Fixture::exifJpeg,
     ImageSize{160, 120},
     ImageSize{120, 160},
     150,
     200,
     "readPreview(): Read preview too small",
     80,
     {60, 80}},
    {"libRaw",
     ProviderMode::libRaw,
     Fixture::turnedNef,
     std::nullopt,
     std::nullopt,
     64,
     2000,
     "RawReaderLibRaw::readPreview(): Read preview too small",
     40,
     {30, 40}},
    // The largest JPEG preview, listed after the 64 x 48 one.
    {"dng",
     ProviderMode::dng,
     Fixture::turnedDng,
     ImageSize{128, 96},
     ImageSize{96, 128},
     100,
     2000,
     "RawReaderDngSdk::readPreview(): Preview too small",
     64,
     {48, 64}},
};

using EmbeddedPreview = BackEndTest<EmbeddedPreviewCase>;

TEST_P(EmbeddedPreview, ReportsItsStoredSizeAndThatItIsNotFullSize) {
  const EmbeddedPreviewCase& c = GetParam();
  auto [previewStatus, previewSize] = reader_->getPreviewSize();
  EXPECT_EQ(previewStatus.code, Code::success) << previewStatus.message;
  EXPECT_EQ(previewSize.first * 3, previewSize.second * 4);
  if (c.storedSize) {
    EXPECT_EQ(previewSize, *c.storedSize);
  }
  auto [fullStatus, full] = reader_->isPreviewFullSize();
  EXPECT_EQ(fullStatus.code, Code::success) << fullStatus.message;
  EXPECT_FALSE(full);
}

TEST_P(EmbeddedPreview, IsTurnedScaledAndHeldAgainstTheMinimum) {
  const EmbeddedPreviewCase& c = GetParam();
  auto [status, bytes] = reader_->readPreview(0, 0);
  ASSERT_EQ(status.code, Code::success) << status.message;
  const cv::Mat preview = decode(bytes);
  EXPECT_LT(preview.cols, preview.rows);
  if (c.turnedSize) {
    EXPECT_EQ(sizeOf(preview), *c.turnedSize);
  }
  EXPECT_EQ(redQuarter(preview), 1);  // top left turned clockwise is top right

  EXPECT_EQ(reader_->readPreview(c.enoughMinSize, 0).first.code, Code::success);
  auto [small, none] = reader_->readPreview(c.tooLargeMinSize, 0);
  EXPECT_TRUE(testing::failedWith(small, Code::previewUnavailable, c.tooSmallMessage));
  EXPECT_TRUE(none.empty());

  auto [scaledStatus, scaled] = reader_->readPreview(0, c.maxPixelSize);
  ASSERT_EQ(scaledStatus.code, Code::success) << scaledStatus.message;
  EXPECT_EQ(sizeOf(decode(scaled)), c.scaledSize);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, EmbeddedPreview, ::testing::ValuesIn(kEmbeddedPreviewCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace reader_back_ends_test
}  // namespace qor::raw

/*
 * Checks the raw module's entry points: the exception's composed text, `makeRawReader` choosing a
 * back end from the `ProviderMode` and the file, and `initialize` loading a colour profile from a
 * folder. `makeRawReader` reports a refusal as a status holding a code and message, together with
 * a null reader. The `RawFactory` fixture writes every sample file into a fresh temporary folder
 * before each test, so each case only names a file and a mode. Names such as `missing.nef` are
 * never written, so those cases cover the paths where opening the file fails. Most refusals are
 * compared by exact message; where the text ends in a code from a back end, only the prefix is
 * compared.
 */
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "BuildPaths.hpp"
#include "TestFiles.hpp"
#include "qor/raw/Raw.hpp"
#include "qor/raw/error_handling/RawModuleException.hpp"

namespace qor::raw {
namespace {

using Code = RawModuleStatusCodes;
using error_handling::RawModuleException;

// `what()` joins a fixed prefix, the numeric status code and the description, while
// `description()` returns the bare text. A message built without a code falls back to
// `unspecifiedError`, which shows as 1.
TEST(RawModuleException, ComposesItsTextOnce) {
  const RawModuleException withCode(Code::readError, "file refused");
  EXPECT_STREQ(withCode.what(), "RawModuleException: 100: file refused");
  EXPECT_EQ(withCode.description(), "file refused");
  const RawModuleException plain("something");
  EXPECT_EQ(plain.statusCode(), Code::unspecifiedError);
  EXPECT_STREQ(plain.what(), "RawModuleException: 1: something");
}

// One row of the refusal table: the file, the mode it is opened under, and the code and text the
// refusal must carry.
struct RefusalCase {
  const char* name;  // file name inside the test folder
  ProviderMode mode;
  Code code;
  std::string message;  // exact, or a prefix when `prefixOnly`
  // Set when the message ends in a system or library error code that the table cannot know in
  // advance.
  bool prefixOnly = false;
};

class RawFactory : public ::testing::Test {
 protected:
  // The same DNG bytes are stored under several names and letter cases, so the table below shows
  // that both the extension and the mode decide the outcome, not only the content.
  void SetUp() override {
    const auto dng = testing::dngFile({});
    testing::writeFile(folder_.file("photo.CR2"), dng);
    testing::writeFile(folder_.file("photo.DNG"), dng);
    testing::writeFile(folder_.file("photo.nef"), dng);
    testing::writeFile(folder_.file("disguised.tif"), dng);
    testing::writeFile(folder_.file("plain.dng"),
                       testing::tiffWithThumbnail(testing::testImage(40, 30), 1, {}));
    // Both `garbage.dng` and `broken.dng`, like `loop.dng`, reach the DNG reader and end as
    // `unspecifiedError` in the table below.
    testing::writeFile(folder_.file("garbage.dng"), testing::Bytes(300, 0x17));
    testing::writeFile(folder_.file("broken.dng"),
                       testing::Bytes{'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0});
    testing::writeFile(folder_.file("layers.psb"), testing::Bytes(10, 0));
    // A directory whose next directory is itself.
    const testing::Bytes loop = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3,
                                 0,   1,   0,  0, 0, 6, 0, 0, 0, 8, 0,    0,    0};
    // The same bytes under `.dng` and `.tif`: the DNG mode refuses them, while the system mode
    // opens them (see `SystemReaderSurvivesADirectoryLoop`).
    testing::writeFile(folder_.file("loop.dng"), loop);
    testing::writeFile(folder_.file("loop.tif"), loop);
    // Listed with the raw extensions, but a plain bitmap OpenCV decodes.
    cv::imwrite(folder_.file("bitmap.ppm"), testing::testImage(20, 10));
  }
  testing::TempFolder folder_;
};

// Every row must give the expected code and message and a null reader. Casting 4 and 77 to
// `ProviderMode` forges modes that the factory answers with `unknownProviderMode`.
TEST_F(RawFactory, RefusesFilesWithTheReadersTexts) {
  const RefusalCase cases[] = {
      {"photo.CR2", ProviderMode::system, Code::readError,
       "Raw::makeRawReader(): .cr2 excluded from Mac-OS-Reader"},
      {"photo.nef", ProviderMode::system, Code::readError,
       "RawReaderMac::RawReaderMac(): Camera raw and DNG files are excluded."},
      {"photo.DNG", ProviderMode::system, Code::readError,
       "RawReaderMac::RawReaderMac(): Camera raw and DNG files are excluded."},
      {"disguised.tif", ProviderMode::system, Code::readError,
       "RawReaderMac::RawReaderMac(): Camera raw and DNG files are excluded."},
      {"photo.DNG", ProviderMode::libRaw, Code::readError,
       "RawReaderLibRaw::RawReaderLibRaw(): Dng files are excluded."},
      {"missing.nef", ProviderMode::libRaw, Code::readError,
       "RawReaderLibRaw::RawReaderLibRaw(): Could not open raw file: ErrorCode(", true},
      {"missing.dng", ProviderMode::dng, Code::readError,
       "RawReaderDngSdk: Could not read image. error code ", true},
      {"plain.dng", ProviderMode::dng, Code::readError, "RawReaderDngSdk: Invalid DNG file"},
      {"garbage.dng", ProviderMode::dng, Code::unspecifiedError,
       "Raw::makeRawReader(): Unspecified error"},
      {"broken.dng", ProviderMode::dng, Code::unspecifiedError,
       "Raw::makeRawReader(): Unspecified error"},
      {"loop.dng", ProviderMode::dng, Code::unspecifiedError,
       "Raw::makeRawReader(): Unspecified error"},
      {"layers.psb", ProviderMode::imageMagick, Code::readError,
       "RawReaderImageMagick::RawReaderImageMagick(): Only PSD files are supported."},
      {"missing.psd", ProviderMode::imageMagick, Code::readError,
       "RawReaderImageMagick: Could not open file: ", true},
      {"photo.nef", static_cast<ProviderMode>(4), Code::unknownProviderMode,
       "Raw::makeRawReader(): Unknown provider mode passed"},
      {"photo.nef", static_cast<ProviderMode>(77), Code::unknownProviderMode,
       "Raw::makeRawReader(): Unknown provider mode passed"},
  };
  for (const auto& c : cases) {
    auto [status, reader] = makeRawReader(folder_.file(c.name), c.mode);
    // The trace names the numeric mode as well, since several rows share a file; for example,
    // `photo.nef` appears under the system mode and both forged modes.
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(static_cast<int>(c.mode)));
    EXPECT_EQ(status.code, c.code);
    if (c.prefixOnly) {
      // `rfind` from position 0 can only match at the start, so this is a prefix test. For
      // example, "…Could not open raw file: ErrorCode(" accepts whatever code follows.
      EXPECT_EQ(status.message.rfind(c.message, 0), 0u) << status.message;
    } else {
      EXPECT_EQ(status.message, c.message);
    }
    EXPECT_EQ(reader, nullptr);
  }
}

// Each pair must open with empty status text and a non-null reader. `photo.CR2` comes back under
// LibRaw because the system mode refuses it, and `bitmap.ppm` shows that the system reader takes a
// plain bitmap.
TEST_F(RawFactory, AcceptsWhatEachBackEndReads) {
  // An upper-case .CR2 refused by the system reader is LibRaw's to develop.
  for (auto [name, mode] :
       {std::pair{"photo.CR2", ProviderMode::libRaw}, std::pair{"photo.nef", ProviderMode::libRaw},
        std::pair{"photo.DNG", ProviderMode::dng}, std::pair{"bitmap.ppm", ProviderMode::system}}) {
    auto [status, reader] = makeRawReader(folder_.file(name), mode);
    EXPECT_EQ(status.code, Code::success) << name << ": " << status.message;
    EXPECT_TRUE(status.message.empty());
    EXPECT_NE(reader, nullptr) << name;
  }
}

// Opening succeeds despite the directory that names itself as the next one. Each later call then
// returns a failure status: a zero size, no preview and a failed develop.
TEST_F(RawFactory, SystemReaderSurvivesADirectoryLoop) {
  auto [status, reader] = makeRawReader(folder_.file("loop.tif"), ProviderMode::system);
  ASSERT_EQ(status.code, Code::success) << status.message;
  EXPECT_EQ(reader->getSize().first.message, "RawReaderMac::getSize(): Width or Height == 0");
  EXPECT_EQ(reader->getPreviewSize().first.code, Code::previewUnavailable);
  EXPECT_NE(reader->developRaw().first.code, Code::success);
}

// `initialize` looks for `sRGB2014.icc` in the given folder and names the full path it tried;
// pointing it at the build's resource folder then succeeds with empty text.
TEST(RawInitialize, ReportsAMissingProfileWithItsFullPath) {
  testing::TempFolder empty;
  const StatusResult status = initialize(empty.path().string());
  EXPECT_EQ(status.code, Code::internalError);
  EXPECT_EQ(status.message,
            "initialize(): Color profile not found: \"" + (empty.path() / "sRGB2014.icc").string());

  const StatusResult loaded = initialize(QOR_RAW_RESOURCE_DIR);
  EXPECT_EQ(loaded.code, Code::success) << loaded.message;
  EXPECT_TRUE(loaded.message.empty());
}

// The profile file exists but is empty; the failure comes back as `internalError` with the
// ImageMagick reader's text and the file's path.
TEST(RawInitialize, RefusesAnEmptyProfile) {
  testing::TempFolder folder;
  testing::writeFile(folder.file("sRGB2014.icc"), testing::Bytes{});
  const StatusResult status = initialize(folder.path().string());
  EXPECT_EQ(status.code, Code::internalError);
  EXPECT_EQ(status.message,
            "RawReaderImageMagick: Could not read file: " + folder.file("sRGB2014.icc"));
}

}  // namespace
}  // namespace qor::raw

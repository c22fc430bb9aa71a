#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "ImageLoadingTestSupport.hpp"
#include "RawDecoding.hpp"

namespace qor::tessiv::engine::image_loading_test {
namespace raw_decoding_test {

using image_handler::detail::_decodeRawImageWith;
using image_handler::detail::RawReaderFactory;
using raw::ImageOrientation;
using raw::ProviderMode;
using raw::RawModuleStatusCodes;
using raw::StatusResult;

raw::StatusResult ok() { return {RawModuleStatusCodes::success, ""}; }
std::string modeName(ProviderMode mode) { return std::to_string(static_cast<unsigned>(mode)); }

// What one back end does with the file.
struct Script {
  bool accepts = true;
  StatusResult previewStatus = ok();
  raw::Bytes preview;
  raw::ImageSize previewSize{0, 0};
  StatusResult developStatus = ok();
  raw::Bytes developed;
  raw::ImageSize size{0, 0};
  ImageOrientation orientation = ImageOrientation::normal;
};

// A reader that plays its script and writes every call into a shared log.
class ScriptedReader : public raw::RawReader {
 public:
  ScriptedReader(Script script, ProviderMode mode, std::vector<std::string>& log)
      : script_(std::move(script)), mode_(modeName(mode)), log_(log) {}

  std::pair<StatusResult, raw::Bytes> readPreview(std::uint32_t minSize,
                                                  std::uint32_t maxSize) override {
    log_.push_back("preview " + mode_ + " " + std::to_string(minSize) + " " +
                   std::to_string(maxSize));
    if (!script_.previewStatus.ok()) return {script_.previewStatus, {}};
    return {ok(), script_.preview};
  }
  std::pair<StatusResult, raw::Bytes> developRaw() override {
    log_.push_back("develop " + mode_);
    if (!script_.developStatus.ok()) return {script_.developStatus, {}};
    return {ok(), script_.developed};
  }
  std::pair<StatusResult, raw::ImageSize> getSize() override {
    log_.push_back("size " + mode_);
    return {ok(), script_.size};
  }
  std::pair<StatusResult, raw::ImageSize> getPreviewSize() override {
    log_.push_back("previewSize " + mode_);
    return {ok(), script_.previewSize};
  }
  std::pair<StatusResult, ImageOrientation> getOrientation() override {
    return {ok(), script_.orientation};
  }
  std::pair<StatusResult, raw::Bytes> createPreview(std::uint32_t, std::uint32_t, float) override {
    return {{RawModuleStatusCodes::notImplemented, "not scripted"}, {}};
  }
  StatusResult extractPreview(std::string const&) override {
    return {RawModuleStatusCodes::notImplemented, "not scripted"};
  }
  std::pair<StatusResult, bool> isPreviewFullSize() override {
    return {{RawModuleStatusCodes::notImplemented, "not scripted"}, false};
  }
  StatusResult developRaw(std::string const&) override {
    return {RawModuleStatusCodes::notImplemented, "not scripted"};
  }

 private:
  Script script_;
  std::string mode_;
  std::vector<std::string>& log_;
};

raw::Bytes png(cv::Mat const& image) { return encode(image, ".png"); }

std::vector<cv::Vec3b> corners(cv::Mat const& image) {
  return {cornerColour(image, 0), cornerColour(image, 1), cornerColour(image, 2),
          cornerColour(image, 3)};
}

// One photo file on disk and the scripts of the back ends that read it; back
// ends without a script refuse the file with "mode N refuses".
class RawDecoding : public ::testing::Test {
 protected:
  std::string makeFile(std::string const& type) {
    std::string const name = "photo" + type;
    writeFile(folder_.file(name), std::string(1, '\0'));
    return fileUri(folder_, name);
  }

  RawReaderFactory factory() {
    return [this](std::string const&,
                  ProviderMode mode) -> std::pair<StatusResult, std::unique_ptr<raw::RawReader>> {
      log_.push_back("make " + modeName(mode));
      auto const script = scripts_.find(mode);
      if (script == scripts_.end() || !script->second.accepts) {
        return {
            StatusResult(RawModuleStatusCodes::readError, "mode " + modeName(mode) + " refuses"),
            nullptr};
      }
      return {ok(), std::make_unique<ScriptedReader>(script->second, mode, log_)};
    };
  }

  cv::Mat decode(std::string const& type, std::string const& uri, std::uint32_t orientation = 0,
                 std::uint32_t minImage = 0, std::uint32_t minRaw = 256, std::uint32_t minDng = 512,
                 std::optional<std::uint32_t> minSquarePixels = std::nullopt) {
    ImageProperties const properties(static_cast<ExifOrientation>(orientation), false);
    return _decodeRawImageWith(factory(), type, uri, nullptr, properties, minImage, minRaw, minDng,
                               minSquarePixels);
  }

  TempFolder folder_;
  std::map<ProviderMode, Script> scripts_;
  std::vector<std::string> log_;
};

Script noPreview() {
  Script script;
  script.previewStatus = {RawModuleStatusCodes::previewUnavailable, "no preview"};
  return script;
}

Script developsTo(cv::Mat const& image, ImageOrientation orientation = ImageOrientation::normal) {
  Script script = noPreview();
  script.developed = png(image);
  script.size = {static_cast<std::uint32_t>(image.cols), static_cast<std::uint32_t>(image.rows)};
  script.orientation = orientation;
  return script;
}

// DNG files go to the DNG reader first, PSD files to ImageMagick; everything
// else to LibRaw first for the preview and the system reader first for
// development. When every reader fails, the last one's message is reported.
TEST_F(RawDecoding, BackEndsAreTriedInTheOrderOfTheType) {
  struct Case {
    std::string type;
    std::vector<std::string> makes;
    std::string lastMessage;
  };
  std::vector<Case> const cases = {
      {".nef", {"make 1", "make 0", "make 0", "make 1"}, "mode 1 refuses"},
      {".cr3", {"make 1", "make 0", "make 0", "make 1"}, "mode 1 refuses"},
      {".tif", {"make 1", "make 0", "make 0", "make 1"}, "mode 1 refuses"},
      {".dng", {"make 2", "make 0", "make 2", "make 0"}, "mode 0 refuses"},
      {".psd", {"make 3", "make 0", "make 3", "make 0"}, "mode 0 refuses"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type);
    log_.clear();
    std::string const uri = makeFile(c.type);
    expectTessivError(
        [&] { decode(c.type, uri); }, 104,
        "ImageHandler: Could not read image \"" + uri + "\" (raw-module): " + c.lastMessage);
    EXPECT_EQ(log_, c.makes);
  }
}

TEST_F(RawDecoding, PreviewComesFromTheFirstBackEndThatHasOne) {
  std::string const uri = makeFile(".nef");
  scripts_[ProviderMode::libRaw] = noPreview();
  scripts_[ProviderMode::system].preview = png(quadrants(40, 30));
  cv::Mat const image = decode(".nef", uri);
  EXPECT_EQ(image.size(), cv::Size(40, 30));
  EXPECT_EQ(log_,
            (std::vector<std::string>{"make 1", "preview 1 256 0", "make 0", "preview 0 256 0"}));
}

// The preview must reach the DNG minimum for DNG files and the RAW minimum
// for every other type (0 counts as 1); with a minimum pixel count the
// reader is asked for any preview and the count decides.
TEST_F(RawDecoding, PreviewMinimumFollowsTypeAndPixelCount) {
  struct Case {
    std::string type;
    std::uint32_t minRaw;
    std::uint32_t minDng;
    std::optional<std::uint32_t> minSquarePixels;
    std::string expectedCall;
  };
  std::vector<Case> const cases = {
      {".nef", 256, 512, std::nullopt, "preview 1 256 0"},
      {".psd", 256, 512, std::nullopt, "preview 3 256 0"},
      {".dng", 256, 512, std::nullopt, "preview 2 512 0"},
      {".nef", 0, 512, std::nullopt, "preview 1 1 0"},
      {".dng", 256, 0, std::nullopt, "preview 2 1 0"},
      {".nef", 256, 512, 100u, "preview 1 1 0"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type + " " + c.expectedCall);
    scripts_.clear();
    log_.clear();
    Script script;
    script.preview = png(quadrants(40, 30));
    script.previewSize = {40, 30};
    scripts_[c.type == ".dng"   ? ProviderMode::dng
             : c.type == ".psd" ? ProviderMode::imageMagick
                                : ProviderMode::libRaw] = script;
    decode(c.type, makeFile(c.type), 0, 0, c.minRaw, c.minDng, c.minSquarePixels);
    EXPECT_NE(std::find(log_.begin(), log_.end(), c.expectedCall), log_.end());
  }
}

TEST_F(RawDecoding, PixelCountDecidesWhetherThePreviewIsUsed) {
  std::string const uri = makeFile(".nef");
  scripts_[ProviderMode::libRaw].preview = png(quadrants(100, 100));
  scripts_[ProviderMode::libRaw].previewSize = {100, 100};
  scripts_[ProviderMode::system] = developsTo(quadrants(300, 200));

  EXPECT_EQ(decode(".nef", uri, 0, 0, 256, 256, 10'000u).size(), cv::Size(100, 100));
  // Too few pixels: neither preview back end offers one, so the photo is
  // developed by the system reader.
  EXPECT_EQ(decode(".nef", uri, 0, 0, 256, 256, 10'001u).size(), cv::Size(300, 200));
}

// A missing, too small, empty or unreadable preview falls back to
// development; development tries the system reader, then LibRaw.
TEST_F(RawDecoding, UnusablePreviewFallsBackToDevelopment) {
  struct Case {
    std::string name;
    Script libRawPreview;
    std::uint32_t minImage;
  };
  Script tooSmallDecoded;
  tooSmallDecoded.preview = png(quadrants(20, 20));
  Script empty;  // status 0 but no bytes
  std::vector<Case> const cases = {
      {"no preview", noPreview(), 0},
      {"decoded preview below the minimum", tooSmallDecoded, 32},
      {"empty preview", empty, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    scripts_.clear();
    log_.clear();
    scripts_[ProviderMode::libRaw] = c.libRawPreview;
    scripts_[ProviderMode::libRaw].developed = png(quadrants(64, 48));
    scripts_[ProviderMode::libRaw].size = {64, 48};
    scripts_[ProviderMode::system] = noPreview();
    scripts_[ProviderMode::system].developStatus = {RawModuleStatusCodes::readError,
                                                    "cannot develop"};
    scripts_[ProviderMode::system].size = {64, 48};
    EXPECT_EQ(decode(".nef", makeFile(".nef"), 0, c.minImage).size(), cv::Size(64, 48));
    std::vector<std::string> const tail(log_.end() - 6, log_.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"make 0", "size 0", "develop 0", "make 1", "size 1",
                                              "develop 1"}));
  }
}

// A missing file was reported with the message of the last back end tried
// ("Camera raw and DNG files are excluded." for every camera raw file), which
// says nothing of the file.
TEST_F(RawDecoding, MissingFileIsReportedAsMissing) {
  std::string const missing = fileUri(folder_, "gone.nef");
  std::string const text =
      "ImageHandler: Could not open image \"" + missing + "\" (raw-module): file does not exist";
  expectTessivError([&] { decode(".nef", missing); }, 103, text);
  EXPECT_TRUE(log_.empty()) << "no reader is made for a file that is not there";

  // Gone while the readers tried it: the same.
  std::string const vanishing = makeFile(".nef");
  RawReaderFactory const removesTheFile = [&](std::string const& path, ProviderMode mode) {
    std::filesystem::remove(path);
    return std::pair<StatusResult, std::unique_ptr<raw::RawReader>>(
        StatusResult(RawModuleStatusCodes::readError, "mode " + modeName(mode) + " refuses"),
        nullptr);
  };
  expectTessivError(
      [&] {
        _decodeRawImageWith(removesTheFile, ".nef", vanishing, nullptr, ImageProperties(), 0, 256,
                            512, std::nullopt);
      },
      103,
      "ImageHandler: Could not open image \"" + vanishing + "\" (raw-module): file does not exist");
}

TEST_F(RawDecoding, FailuresThatDoNotFallBack) {
  // A preview OpenCV cannot decode.
  std::string const uri = makeFile(".nef");
  scripts_[ProviderMode::libRaw].preview = {'n', 'o', 'p', 'e'};
  scripts_[ProviderMode::system] = developsTo(quadrants(64, 48));
  expectTessivError([&] { decode(".nef", uri); }, 110,
                    "ImageHandler: Could not decode image (opencv): type .jpg");
  EXPECT_EQ(log_, (std::vector<std::string>{"make 1", "preview 1 256 0"}));

  // A full image below the minimum: reported at once, LibRaw not tried.
  log_.clear();
  scripts_[ProviderMode::libRaw] = developsTo(quadrants(64, 48));
  scripts_[ProviderMode::system] = developsTo(quadrants(20, 10));
  expectTessivError([&] { decode(".nef", uri, 0, 32); }, 111,
                    "ImageHandler: Image is too small (20 x 10). Minimum size is 32.");
  EXPECT_EQ(log_.back(), "size 0");

  // Development that delivers no bytes.
  scripts_[ProviderMode::system] = noPreview();
  scripts_[ProviderMode::system].size = {64, 48};
  expectTessivError([&] { decode(".nef", uri); }, 104,
                    "ImageHandler: Could not read image \"" + uri +
                        "\" (raw-module): developRaw returned empty buffer");
}

// Previews arrive already turned by the file's orientation, developed images
// in stored orientation. With no orientation of the caller both end up turned
// by the file's; with the caller's orientation 8 both end up turned by 8 alone.
TEST_F(RawDecoding, PreviewAndDevelopmentEndInTheSameOrientation) {
  std::string const uri = makeFile(".nef");
  cv::Mat const stored = quadrants(40, 30);
  cv::Mat turnedBy6;
  cv::rotate(stored, turnedBy6, cv::ROTATE_90_CLOCKWISE);

  std::vector<cv::Vec3b> const byFile = {kBlue, kRed, kWhite, kGreen};    // orientation 6
  std::vector<cv::Vec3b> const byCaller = {kGreen, kWhite, kRed, kBlue};  // orientation 8

  Script preview;
  preview.preview = png(turnedBy6);
  preview.orientation = ImageOrientation::rotate90Clockwise;
  scripts_[ProviderMode::libRaw] = preview;
  EXPECT_EQ(corners(decode(".nef", uri, 0)), byFile);
  EXPECT_EQ(corners(decode(".nef", uri, 8)), byCaller);

  scripts_[ProviderMode::libRaw] = noPreview();
  scripts_[ProviderMode::system] = developsTo(stored, ImageOrientation::rotate90Clockwise);
  EXPECT_EQ(corners(decode(".nef", uri, 0)), byFile);
  EXPECT_EQ(corners(decode(".nef", uri, 8)), byCaller);
  EXPECT_EQ(decode(".nef", uri, 8).size(), cv::Size(30, 40));
}

}  // namespace raw_decoding_test
}  // namespace qor::tessiv::engine::image_loading_test

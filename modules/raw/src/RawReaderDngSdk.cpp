/*
 * Implements the DNG reader over an independent::RegularFile and a DngLayout read from it. The
 * constructor checks the layout once and keeps it for getSize, getOrientation and the full-size
 * comparison. The preview and development operations read the layout again through readDngLayout.
 * Development reopens the file in LibRaw, checks the pixel limit between open and unpack, renders
 * 8-bit sRGB, crops to the default crop and resizes. Each public operation wraps its body in
 * guarded and chooses which exception kinds keep their own codes.
 */
#include "RawReaderDngSdk.hpp"

#include <libraw/libraw.h>

#include "Codec.hpp"
#include "DeclaredSize.hpp"
#include "DngError.hpp"
#include "DngLayout.hpp"
#include "Guard.hpp"
#include "LibRawImage.hpp"
#include "qor/raw/Utils.hpp"
#include "qor/raw/error_handling/RawModuleException.hpp"

namespace qor::raw {
namespace {

using detail::guarded;
using detail::ok;
using error_handling::RawModuleException;
using Code = RawModuleStatusCodes;

namespace texts {
constexpr const char* readPreview = "RawReaderDngSdk::readPreview(): ";
constexpr const char* createPreview = "RawReaderDngSdk::createPreview(): ";
constexpr const char* extractPreview = "RawReaderDngSdk::extractPreview(): ";
constexpr const char* developRaw = "RawReaderDngSdk::developRaw(): ";
constexpr const char* developRawTarget = "RawReaderDngSdk::developRaw(targetPath): ";
constexpr const char* getSize = "RawReaderDngSdk::getSize(): ";
constexpr const char* getPreviewSize = "RawReaderDngSdk::getPreviewSize(): ";
constexpr const char* getOrientation = "RawReaderDngSdk::getOrientation(): ";
constexpr const char* isPreviewFullSize = "RawReaderDngSdk::isPreviewFullSize(): ";
constexpr const char* developRawToCvMat = "RawReaderDngSdk::developRawToCvMat(): ";
constexpr const char* constructor = "RawReaderDngSdk::RawReaderDngSdk(): ";
constexpr const char* couldNotRead = "RawReaderDngSdk: Could not read image. error code ";
constexpr const char* invalidDng = "RawReaderDngSdk: Invalid DNG file";
constexpr const char* failedToRead = "RawReaderDngSdk::developRawToCvMat(): Failed to read image";
constexpr const char* failedToRender =
    "RawReaderDngSdk::developRawToCvMat(): Failed to render image";
constexpr const char* renderedChannels =
    "RawReaderDngSdk::developRawToCvMat(): Rendered image has ";
constexpr const char* noPreviewFound = "No preview found";
constexpr const char* previewTooSmall = "RawReaderDngSdk::readPreview(): Preview too small";
constexpr const char* previewDamaged = "Preview info in file is damaged";
constexpr const char* previewNotDecoded =
    "RawReaderDngSdk::readPreview(): Preview can not be decoded";
constexpr const char* extractWrite =
    "RawReaderDngSdk::extractPreview(): Unable to write to image file";
constexpr const char* developWrite =
    "RawReaderDngSdk::developRaw(targetPath): Unable to write to image file";
}  // namespace texts

// Joins an operation prefix with a shared text; for example, readPreview plus noPreviewFound gives
// "RawReaderDngSdk::readPreview(): No preview found".
StatusResult _status(Code code, const char* prefix, const char* text) {
  return StatusResult(code, std::string(prefix) + text);
}

}  // namespace

void RawReaderDngSdk::initialize() {}

// The open check comes before any structure is read, so an unopened file reports
// DngError::openFile's number inside a readError RawModuleException.
RawReaderDngSdk::RawReaderDngSdk(const std::string& path) : file_(path) {
  if (!file_.isOpen())
    throw RawModuleException(Code::readError,
                             texts::couldNotRead + std::to_string(DngError::openFile));
  // The layout kept here answers getSize, getOrientation and the full size in isPreviewFullSize
  // without touching the file again.
  layout_ = std::make_unique<detail::DngLayout>(detail::readDngLayout(file_));
  if (!layout_->isDng) throw RawModuleException(Code::readError, texts::invalidDng);
  // Only the default final size is checked here; the raw and output sizes LibRaw reports are
  // checked when the image is developed.
  detail::requireWithinPixelLimit(layout_->defaultFinalSize, texts::constructor);
}

RawReaderDngSdk::~RawReaderDngSdk() = default;

std::pair<StatusResult, cv::Mat> RawReaderDngSdk::developRawToCvMat(std::uint32_t width,
                                                                    std::uint32_t height,
                                                                    bool applyOrientation) {
  using Result = std::pair<StatusResult, cv::Mat>;
  return guarded<Result>(texts::developRawToCvMat, detail::moduleAndDng, [&]() -> Result {
    // The layout is read afresh rather than taken from layout_; a zero final size fails before
    // LibRaw is involved.
    const detail::DngLayout layout = detail::readDngLayout(file_);
    if (layout.defaultFinalSize.first == 0 || layout.defaultFinalSize.second == 0)
      return {StatusResult(Code::readError, texts::failedToRead), {}};
    auto processor = std::make_unique<LibRaw>(0);
    // LibRaw opens files by name, so it gets the reopen path of the descriptor that is already
    // open.
    if (processor->open_file(file_.reopenPath().c_str()) != LIBRAW_SUCCESS)
      return {StatusResult(Code::readError, texts::failedToRead), {}};
    // Throws 100, reported through guarded, after open and before unpack allocates for the raw
    // data.
    detail::requireWithinPixelLimit(*processor, texts::developRawToCvMat);
    if (processor->unpack() != LIBRAW_SUCCESS)
      return {StatusResult(Code::readError, texts::failedToRead), {}};
    libraw_output_params_t& params = processor->imgdata.params;
    // Camera white balance, sRGB output and 8 bits per sample; the check below rejects any image
    // that is not 8-bit.
    params.use_camera_wb = 1;
    params.output_color = 1;  // sRGB
    params.output_bps = 8;
    params.user_flip = 0;  // stored orientation; turned below when asked
    params.half_size = 0;
    int error = processor->dcraw_process();
    // dcraw_make_mem_image runs only if processing succeeded, and it reports its own error in
    // `error`. Its image is owned at once, so every return below frees it.
    detail::DevelopedImage image = detail::ownDeveloped(
        error == LIBRAW_SUCCESS ? processor->dcraw_make_mem_image(&error) : nullptr);
    if (!image || error != LIBRAW_SUCCESS || image->width == 0 || image->height == 0 ||
        image->bits != 8)
      return {StatusResult(Code::readError, texts::failedToRender), {}};
    // Only 1 or 3 colours go on, matching copyDeveloped's grey and BGR cases.
    if (image->colors != 3 && image->colors != 1) {
      return {StatusResult(Code::readError,
                           texts::renderedChannels + std::to_string(image->colors) + " channels"),
              {}};
    }
    // The default crop lies in the active area, which is what LibRaw develops.
    const cv::Rect crop(static_cast<int>(layout.cropLeft), static_cast<int>(layout.cropTop),
                        static_cast<int>(layout.cropWidth), static_cast<int>(layout.cropHeight));
    // If the crop does not fit, for example a zero crop width, copyDeveloped returns the whole
    // developed image.
    cv::Mat result = detail::copyDeveloped(*image, crop);
    // LibRaw's buffer is freed once the copy exists, before orientation and resizing run.
    image.reset();
    if (applyOrientation) utils::applyImageOrientation(result, layout.orientation);
    detail::resizeExactly(result, width, height);
    return {ok(), result};
  });
}

std::pair<StatusResult, Bytes> RawReaderDngSdk::readPreview(std::uint32_t minSize,
                                                            std::uint32_t maxPixelSize) {
  using Result = std::pair<StatusResult, Bytes>;
  return guarded<Result>(texts::readPreview, detail::moduleAndDng, [&]() -> Result {
    const detail::DngLayout layout = detail::readDngLayout(file_);
    if (!layout.preview)
      return {_status(Code::previewUnavailable, texts::readPreview, texts::noPreviewFound), {}};
    const detail::DngPreview& preview = *layout.preview;
    // A preview is too small only when both sides are under minSize; for example, minSize 1024
    // accepts 1600 x 900.
    if (preview.width < minSize && preview.height < minSize)
      return {StatusResult(Code::previewUnavailable, texts::previewTooSmall), {}};
    // An empty result means the stored bytes could not be read, and it is reported as damaged
    // preview info.
    const Bytes stored = detail::readDngPreviewBytes(file_, preview);
    if (stored.empty())
      return {_status(Code::readError, texts::readPreview, texts::previewDamaged), {}};
    cv::Mat image = detail::decodeColor(stored);
    if (image.empty()) return {StatusResult(Code::readError, texts::previewNotDecoded), {}};
    // Scaling comes before turning; a turn only swaps the sides, so the length of the longer side
    // is the same either way.
    detail::scaleLongerSideDown(image, maxPixelSize);
    // Previews in DNG files are stored unturned, like the raw data.
    utils::applyImageOrientation(image, layout.orientation);
    return {ok(), detail::encodeJpeg(image)};
  });
}

std::pair<StatusResult, Bytes> RawReaderDngSdk::createPreview(std::uint32_t width,
                                                              std::uint32_t height, float quality) {
  using Result = std::pair<StatusResult, Bytes>;
  // Only standard exceptions are handled here, because developRawToCvMat already turns
  // RawModuleException and DngError into statuses.
  return guarded<Result>(texts::createPreview, detail::standardOnly, [&]() -> Result {
    auto [status, image] = developRawToCvMat(width, height, /*applyOrientation=*/true);
    if (!status.ok()) return {status, {}};
    return {ok(), detail::encodeJpeg(image, detail::jpegQualityPercent(quality))};
  });
}

StatusResult RawReaderDngSdk::extractPreview(const std::string& targetPath) {
  // Unlike readPreview, this writes the stored bytes out as they are: not decoded, turned or
  // scaled, and with no size check.
  return guarded<StatusResult>(texts::extractPreview, detail::standardOnly, [&] {
    const detail::DngLayout layout = detail::readDngLayout(file_);
    if (!layout.preview)
      return _status(Code::previewUnavailable, texts::extractPreview, texts::noPreviewFound);
    const Bytes stored = detail::readDngPreviewBytes(file_, *layout.preview);
    if (stored.empty())
      return _status(Code::readError, texts::extractPreview, texts::previewDamaged);
    // A failed write is reported as writeError with this method's own text.
    if (!detail::writeBytes(targetPath, stored))
      return StatusResult(Code::writeError, texts::extractWrite);
    return ok();
  });
}

std::pair<StatusResult, Bytes> RawReaderDngSdk::developRaw() {
  using Result = std::pair<StatusResult, Bytes>;
  // Develops at the default final size without turning, so the JPEG holds the image in stored
  // orientation.
  return guarded<Result>(texts::developRaw, detail::dng, [&]() -> Result {
    auto [status, image] =
        developRawToCvMat(layout_->defaultFinalSize.first, layout_->defaultFinalSize.second,
                          /*applyOrientation=*/false);
    if (!status.ok()) return {status, {}};
    return {ok(), detail::encodeJpeg(image)};
  });
}

StatusResult RawReaderDngSdk::developRaw(const std::string& targetPath) {
  return guarded<StatusResult>(texts::developRawTarget, detail::standardOnly, [&] {
    // writeDeveloped gets developRaw()'s status and bytes, together with the text to use if the
    // write fails.
    return detail::writeDeveloped(developRaw(), targetPath, texts::developWrite);
  });
}

std::pair<StatusResult, ImageSize> RawReaderDngSdk::getSize() {
  // Answered from the layout read at construction, with no file access and no guard.
  return {ok(), layout_->defaultFinalSize};
}

std::pair<StatusResult, ImageSize> RawReaderDngSdk::getPreviewSize() {
  using Result = std::pair<StatusResult, ImageSize>;
  return guarded<Result>(texts::getPreviewSize, detail::moduleAndDng, [&]() -> Result {
    const detail::DngLayout layout = detail::readDngLayout(file_);
    if (!layout.preview)
      return {_status(Code::previewUnavailable, texts::getPreviewSize, texts::noPreviewFound),
              {0, 0}};
    // The preview's own dimensions as the layout records them, without decoding it.
    return {ok(), {layout.preview->width, layout.preview->height}};
  });
}

std::pair<StatusResult, ImageOrientation> RawReaderDngSdk::getOrientation() {
  return {ok(), layout_->orientation};
}

std::pair<StatusResult, bool> RawReaderDngSdk::isPreviewFullSize() {
  using Result = std::pair<StatusResult, bool>;
  return guarded<Result>(texts::isPreviewFullSize, detail::moduleAndDng, [&]() -> Result {
    const detail::DngLayout layout = detail::readDngLayout(file_);
    // A file without a preview gets success and false, not previewUnavailable, so
    // RawReader::developRaw's decision simply falls back to development.
    if (!layout.preview) return {ok(), false};
    const ImageSize previewSize{layout.preview->width, layout.preview->height};
    // Compares the fresh preview size against the final size from construction, with no third
    // value.
    return {ok(), utils::isPreviewFullSize(previewSize, layout_->defaultFinalSize, std::nullopt)};
  });
}

}  // namespace qor::raw

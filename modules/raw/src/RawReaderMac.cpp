/*
 * Implements a reader for ordinary image files that are neither camera raw nor DNG, built on the
 * module's ImageProbe and OpenCV. Apart from the path and the file descriptor it keeps no state.
 * Each operation probes the file again through detail::probeImage, which supplies whether the file
 * opened, its stored size, orientation and embedded thumbnail. Developing decodes the full image,
 * crops it centred to the size calculateCropping derives from the image and thumbnail sizes, and
 * turns it to display orientation only for createPreview. The thumbnail operations decode the
 * embedded preview and encode it again as JPEG.
 */
#include "RawReaderMac.hpp"

#include <algorithm>
#include <cmath>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Codec.hpp"
#include "DeclaredSize.hpp"
#include "FileAccess.hpp"
#include "Guard.hpp"
#include "ImageProbe.hpp"
#include "qor/independent/FileNames.hpp"
#include "qor/raw/Utils.hpp"
#include "qor/raw/error_handling/RawModuleException.hpp"

namespace qor::raw {
namespace {

using detail::guarded;
using detail::ok;
using Code = RawModuleStatusCodes;

// Every file written and the bytes of developRaw() use the best quality.
constexpr int kDevelopJpegQuality = 100;

namespace texts {
constexpr const char* readPreview = "RawReaderMac::readPreview(): ";
constexpr const char* createPreview = "RawReaderMac::createPreview(): ";
constexpr const char* extractPreview = "RawReaderMac::extractPreview(): ";
constexpr const char* developRaw = "RawReaderMac::developRaw(): ";
constexpr const char* getSize = "RawReaderMac::getSize(): ";
constexpr const char* getPreviewSize = "RawReaderMac::getPreviewSize(): ";
constexpr const char* getOrientation = "RawReaderMac::getOrientation(): ";
constexpr const char* isPreviewFullSize = "RawReaderMac::isPreviewFullSize(): ";
constexpr const char* developCropped = "RawReaderMac::developCroppedRawImage(): ";
constexpr const char* calculateCropping = "RawReaderMac::calculateCropping(): ";
constexpr const char* constructor = "RawReaderMac::RawReaderMac(): ";
constexpr const char* excluded =
    "RawReaderMac::RawReaderMac(): Camera raw and DNG files are excluded.";
constexpr const char* readPreviewNoSource = "readPreview(): Could not create image source";
constexpr const char* readPreviewNone = "readPreview(): No preview available";
constexpr const char* readPreviewTooSmall = "readPreview(): Read preview too small";
constexpr const char* readPreviewFailed =
    "RawReaderMac::readPreview(): Failed to read embedded preview";
constexpr const char* createPreviewResize = "createPreview(): Failed to resize image";
constexpr const char* extractNoSource =
    "RawReaderMac::extractPreview(): Could not create image source";
constexpr const char* extractNone = "extractPreview(): No preview available";
constexpr const char* extractWrite =
    "RawReaderMac::extractPreview(): Unable to write to image file";
constexpr const char* developWrite = "RawReaderMac::developRaw(): Unable to write to image file";
constexpr const char* developEncode = "RawReaderMac::developRaw(): Unable to encode image";
constexpr const char* croppedNoSource =
    "RawReaderMac::developCroppedRawImage(): Could not create image source";
constexpr const char* croppedNoImage =
    "RawReaderMac::developCroppedRawImage(): Could not create image in image source";
constexpr const char* croppingNoSource =
    "RawReaderMac::calculateCropping(): Could not create image source";
constexpr const char* sizeZero = "RawReaderMac::getSize(): Width or Height == 0";
constexpr const char* previewSizeNoSource =
    "RawReaderMac::getPreviewSize(): Could not create image source";
constexpr const char* previewSizeNone = "RawReaderMac::getPreviewSize(): No preview available";
constexpr const char* previewSizeNotFound = "RawReaderMac::getPreviewSize(): No preview found";
constexpr const char* orientationNoSource = "getOrientation(): Could not create image source";
constexpr const char* fullSizeNoSource =
    "RawReaderMac::isPreviewFullSize(): Could not create image source";
constexpr const char* fullSizeNone = "isPreviewFullSize(): No preview available";
}  // namespace texts

// Camera raw files go to LibRaw. ".ppm" shares the raw extension list but is
// a plain bitmap that OpenCV decodes in full.
bool _isExcluded(const std::string& path) {
  if (independent::hasDngFormat(path)) return true;
  return independent::hasRawFormat(path) && !independent::hasExtension(path, ".ppm");
}

}  // namespace

RawReaderMac::RawReaderMac(std::string path) : path_(std::move(path)), file_(path_) {
  // Refused by extension and also by content, so a DNG under another name is caught too.
  if (_isExcluded(path_) || detail::isDngFile(file_))
    throw error_handling::RawModuleException(Code::readError, texts::excluded);
  // The pixel limit is checked only when the file opened and a declared size is found; otherwise
  // construction succeeds without that check.
  if (file_.isOpen()) {
    if (const auto size = detail::declaredImageSize(detail::fileSource(file_)))
      detail::requireWithinPixelLimit(*size, texts::constructor);
  }
}

std::pair<StatusResult, Bytes> RawReaderMac::readPreview(std::uint32_t minSize,
                                                         std::uint32_t maxPixelSize) {
  using Result = std::pair<StatusResult, Bytes>;
  Result result = guarded<Result>(texts::readPreview, detail::module, [&]() -> Result {
    const detail::ImageProbe probe = detail::probeImage(file_);
    if (!probe.opened) return {StatusResult(Code::readError, texts::readPreviewNoSource), {}};
    cv::Mat thumbnail = detail::decodeColor(probe.thumbnail);
    if (thumbnail.empty())
      return {StatusResult(Code::previewUnavailable, texts::readPreviewNone), {}};
    // Orientation and scaling come before the size check, so minSize is compared with the
    // delivered, display-oriented size.
    utils::applyImageOrientation(thumbnail, probe.orientation);
    detail::scaleLongerSideDown(thumbnail, maxPixelSize);
    if (static_cast<std::uint32_t>(thumbnail.cols) < minSize &&
        static_cast<std::uint32_t>(thumbnail.rows) < minSize)
      return {StatusResult(Code::previewUnavailable, texts::readPreviewTooSmall), {}};
    return {ok(), detail::encodeJpeg(thumbnail)};
  });
  // An ok status with no bytes means JPEG encoding produced nothing; it is turned into readError.
  if (result.first.ok() && result.second.empty())
    return {StatusResult(Code::readError, texts::readPreviewFailed), {}};
  return result;
}

std::pair<StatusResult, Bytes> RawReaderMac::createPreview(std::uint32_t width,
                                                           std::uint32_t height, float quality) {
  using Result = std::pair<StatusResult, Bytes>;
  return guarded<Result>(texts::createPreview, detail::module, [&]() -> Result {
    auto [status, image] = developCroppedRawImage(/*rotate=*/true);
    if (!status.ok()) return {status, {}};
    // Only the longer requested side counts, and the image keeps its aspect ratio. Example:
    // 400x300 requested on a 3000x4000 image gives 300x400 through scaleImage with 400. A request
    // of 0x0 keeps the developed size.
    const std::uint32_t longer = std::max(width, height);
    if (longer != 0) {
      image = scaleImage(image, longer);
      if (image.empty()) return {StatusResult(Code::internalError, texts::createPreviewResize), {}};
    }
    // Quality outside 0..1 is clamped before it is mapped to a percentage.
    const float clamped = std::clamp(quality, 0.0f, 1.0f);
    return {ok(), detail::encodeJpeg(image, detail::jpegQualityPercent(clamped))};
  });
}

StatusResult RawReaderMac::extractPreview(const std::string& targetPath) {
  return guarded<StatusResult>(texts::extractPreview, detail::module, [&] {
    const detail::ImageProbe probe = detail::probeImage(file_);
    if (!probe.opened) return StatusResult(Code::readError, texts::extractNoSource);
    const cv::Mat thumbnail = detail::decodeColor(probe.thumbnail);
    if (thumbnail.empty()) return StatusResult(Code::previewUnavailable, texts::extractNone);
    // Written at best quality and in the thumbnail's own orientation, without turning.
    const Bytes bytes = detail::encodeJpeg(thumbnail, kDevelopJpegQuality);
    if (bytes.empty() || !detail::writeBytes(targetPath, bytes))
      return StatusResult(Code::writeError, texts::extractWrite);
    return ok();
  });
}

std::pair<StatusResult, Bytes> RawReaderMac::developRaw() {
  using Result = std::pair<StatusResult, Bytes>;
  return guarded<Result>(texts::developRaw, detail::module, [&]() -> Result {
    // Stays in stored orientation, unlike createPreview.
    auto [status, image] = developCroppedRawImage(/*rotate=*/false);
    if (!status.ok()) return {status, {}};
    Bytes bytes = detail::encodeJpeg(image, kDevelopJpegQuality);
    if (bytes.empty()) return {StatusResult(Code::internalError, texts::developEncode), {}};
    return {ok(), std::move(bytes)};
  });
}

StatusResult RawReaderMac::developRaw(const std::string& targetPath) {
  return guarded<StatusResult>(texts::developRaw, detail::module, [&] {
    return detail::writeDeveloped(developRaw(), targetPath, texts::developWrite);
  });
}

std::pair<StatusResult, cv::Mat> RawReaderMac::developCroppedRawImage(bool rotate) {
  using Result = std::pair<StatusResult, cv::Mat>;
  return guarded<Result>(texts::developCropped, detail::module, [&]() -> Result {
    auto [cropStatus, crop] = calculateCropping();
    if (!cropStatus.ok()) return {cropStatus, {}};
    const detail::ImageProbe probe = detail::probeImage(file_);
    if (!probe.opened) return {StatusResult(Code::readError, texts::croppedNoSource), {}};
    cv::Mat image = detail::decodeStored(file_, probe);
    if (image.empty()) return {StatusResult(Code::readError, texts::croppedNoImage), {}};
    const auto width = static_cast<std::uint32_t>(image.cols);
    const auto height = static_cast<std::uint32_t>(image.rows);
    const auto [cropWidth, cropHeight] = crop;
    // Crops only when the image covers the crop on both sides, differs on at least one side, and
    // the crop is nonzero. The first test also keeps the unsigned subtractions below from
    // wrapping.
    if (width >= cropWidth && height >= cropHeight &&
        (width != cropWidth || height != cropHeight) && cropWidth != 0 && cropHeight != 0) {
      // Centred; the offset from the bottom edge is rounded, as in a drawing
      // space whose origin is the lower left corner.
      const auto x = static_cast<int>(std::round((width - cropWidth) * 0.5));
      const auto fromBottom = static_cast<int>(std::round((height - cropHeight) * 0.5));
      // Example: image 4000x3000 with crop 3997x2997 gives x = round(1.5) = 2, fromBottom = 2 and
      // y = 3 - 2 = 1. That leaves 2 columns on the left and 1 on the right, 1 row at the top and
      // 2 at the bottom.
      const int y = static_cast<int>(height - cropHeight) - fromBottom;
      // clone copies the region, so the full decoded image is released.
      image =
          image(cv::Rect(x, y, static_cast<int>(cropWidth), static_cast<int>(cropHeight))).clone();
    }
    // Turned only after cropping, so the crop is always taken in stored orientation.
    if (rotate && probe.orientation != ImageOrientation::normal)
      utils::applyImageOrientation(image, probe.orientation);
    return {ok(), image};
  });
}

std::pair<StatusResult, ImageSize> RawReaderMac::calculateCropping() {
  using Result = std::pair<StatusResult, ImageSize>;
  return guarded<Result>(texts::calculateCropping, detail::module, [&]() -> Result {
    const detail::ImageProbe probe = detail::probeImage(file_);
    if (!probe.opened) return {StatusResult(Code::readError, texts::croppingNoSource), {}};
    // The probed size serves as both the stored size and the camera crop, with the thumbnail size
    // as the preview hint.
    return {ok(), utils::calculateCropping(probe.size, probe.size, probe.thumbnailSize)};
  });
}

std::pair<StatusResult, ImageSize> RawReaderMac::getSize() {
  using Result = std::pair<StatusResult, ImageSize>;
  Result result =
      guarded<Result>(texts::getSize, detail::module, [&] { return calculateCropping(); });
  // Any failure or zero side becomes readError with {0,0}, replacing the original status.
  if (!result.first.ok() || result.second.first == 0 || result.second.second == 0)
    return {StatusResult(Code::readError, texts::sizeZero), {0, 0}};
  return result;
}

std::pair<StatusResult, ImageSize> RawReaderMac::getPreviewSize() {
  using Result = std::pair<StatusResult, ImageSize>;
  Result result = guarded<Result>(texts::getPreviewSize, detail::module, [&]() -> Result {
    const detail::ImageProbe probe = detail::probeImage(file_);
    if (!probe.opened) return {StatusResult(Code::readError, texts::previewSizeNoSource), {}};
    if (probe.thumbnail.empty())
      return {StatusResult(Code::previewUnavailable, texts::previewSizeNone), {}};
    return {ok(), probe.thumbnailSize};
  });
  // Checked on every result: the failures above return {}, so they too end as previewUnavailable
  // with this text.
  if (result.second.first == 0 || result.second.second == 0)
    return {StatusResult(Code::previewUnavailable, texts::previewSizeNotFound), {0, 0}};
  return result;
}

std::pair<StatusResult, ImageOrientation> RawReaderMac::getOrientation() {
  using Result = std::pair<StatusResult, ImageOrientation>;
  Result result = guarded<Result>(texts::getOrientation, detail::module, [&]() -> Result {
    const detail::ImageProbe probe = detail::probeImage(file_);
    if (!probe.opened) return {StatusResult(Code::readError, texts::orientationNoSource), {}};
    return {ok(), probe.orientation};
  });
  // A failed probe answers normal alongside its status.
  if (!result.first.ok()) result.second = ImageOrientation::normal;
  return result;
}

std::pair<StatusResult, bool> RawReaderMac::isPreviewFullSize() {
  using Result = std::pair<StatusResult, bool>;
  return guarded<Result>(texts::isPreviewFullSize, detail::module, [&]() -> Result {
    const detail::ImageProbe probe = detail::probeImage(file_);
    if (!probe.opened) return {StatusResult(Code::readError, texts::fullSizeNoSource), false};
    if (probe.thumbnail.empty())
      return {StatusResult(Code::previewUnavailable, texts::fullSizeNone), false};
    // The probed size again stands for both the stored size and the camera crop.
    return {ok(), utils::isPreviewFullSize(probe.thumbnailSize, probe.size, probe.size)};
  });
}

cv::Mat RawReaderMac::scaleImage(const cv::Mat& image, std::uint32_t maxSide) {
  // Empty input or a zero limit gives an empty Mat, which createPreview reports as a resize
  // failure.
  if (image.empty() || maxSide == 0) return {};
  const float w = static_cast<float>(image.cols);
  const float h = static_cast<float>(image.rows);
  const float side = static_cast<float>(maxSide);
  cv::Size size;
  // The longer side becomes maxSide and the other side keeps the ratio, rounded; squares take the
  // first branch. Example: 4000x3000 with maxSide 1600 gives 1600x1200.
  if (image.cols <= image.rows) {
    size = {static_cast<int>(std::round(side * w / h)), static_cast<int>(maxSide)};
  } else {
    size = {static_cast<int>(maxSide), static_cast<int>(std::round(side * h / w))};
  }
  // Extreme ratios can round the short side to 0, e.g. 10000x1 with maxSide 100; that also yields
  // an empty Mat.
  if (size.width <= 0 || size.height <= 0) return {};
  cv::Mat scaled;
  // Area interpolation when the width shrinks, cubic when it grows or stays the same.
  cv::resize(image, scaled, size, 0, 0, size.width < image.cols ? cv::INTER_AREA : cv::INTER_CUBIC);
  return scaled;
}

}  // namespace qor::raw

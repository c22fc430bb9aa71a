/*
 * Implements the LibRaw reader around one LibRaw processor that is reset and reopened after use.
 * The constructor opens the file, reads orientation and output size, derives the stored size from
 * them and recycles. Size, crop, orientation and preview-size queries then read only the metadata
 * LibRaw keeps after opening, and never unpack. The developing and thumbnail operations unpack,
 * build an OpenCV image and call recycle once they have their result, so the next call finds a
 * freshly opened file. Crops are worked out in stored orientation by calculateCropping, from the
 * camera's inset crop and the preview size; developRaw turns LibRaw's display-oriented result back
 * to stored orientation.
 */
#include "RawReaderLibRaw.hpp"

#include <libraw/libraw.h>

#include <opencv2/imgproc.hpp>

#include "Codec.hpp"
#include "Guard.hpp"
#include "LibRawImage.hpp"
#include "qor/independent/FileNames.hpp"
#include "qor/raw/Utils.hpp"
#include "qor/raw/error_handling/RawModuleException.hpp"

namespace qor::raw {
namespace {

using detail::guarded;
using detail::ok;
using error_handling::RawModuleException;
using Code = RawModuleStatusCodes;

namespace texts {
constexpr const char* readPreview = "RawReaderLibRaw::readPreview(): ";
constexpr const char* createPreview = "RawReaderLibRaw::createPreview(): ";
constexpr const char* extractPreview = "RawReaderLibRaw::extractPreview(): ";
constexpr const char* developRaw = "RawReaderLibRaw::developRaw(): ";
constexpr const char* developRawTarget = "RawReaderLibRaw::developRaw(targetPath): ";
constexpr const char* getSize = "RawReaderLibRaw::getSize(): ";
constexpr const char* getPreviewSize = "RawReaderLibRaw::getPreviewSize(): ";
constexpr const char* getOrientation = "RawReaderLibRaw::getOrientation(): ";
constexpr const char* isPreviewFullSize = "RawReaderLibRaw::isPreviewFullSize(): ";
constexpr const char* developRawToCvMat = "RawReaderLibRaw::developRawToCvMat(): ";
constexpr const char* constructor = "RawReaderLibRaw::RawReaderLibRaw(): ";
constexpr const char* dngExcluded = "RawReaderLibRaw::RawReaderLibRaw(): Dng files are excluded.";
constexpr const char* couldNotOpen =
    "RawReaderLibRaw::RawReaderLibRaw(): Could not open raw file: ";
constexpr const char* couldNotAdjust =
    "RawReaderLibRaw::RawReaderLibRaw(): Could not adjust size info: ";
constexpr const char* couldNotUnpack = "Could not unpack raw file: ";
constexpr const char* couldNotProcess = "Could not process raw data: ";
constexpr const char* couldNotMakeImage = "Could not make mem image: ";
constexpr const char* unexpectedResult =
    "RawReaderLibRaw::developRawToCvMat(): LibRaw returned unexpected result with ";
constexpr const char* noMatrix =
    "RawReaderLibRaw::developRawToCvMat(): Unable to create cv::Mat from image_ptr";
constexpr const char* unableToDecode =
    "RawReaderLibRaw::developRawToCvMat(): Unable to decode image";
constexpr const char* noThumbnailInFile = "RawReaderLibRaw::readPreview(): No thumbnail in file";
constexpr const char* couldNotUnpackThumb = "Could not unpack thumb: ";
constexpr const char* readPreviewTooSmall =
    "RawReaderLibRaw::readPreview(): Read preview too small";
constexpr const char* bitmapFailed =
    "Could not read thumbnail: Bitmap format failed to create matrix";
constexpr const char* previewDamaged = "Embedded preview is damaged";
constexpr const char* decodeFailed = "Failed to decode embedded preview";
constexpr const char* unsupportedFormat =
    "Could not read thumbnail: Unsupported embedded preview format";
constexpr const char* extractNone = "RawReaderLibRaw::extractPreview(): No preview available";
constexpr const char* extractWrite =
    "RawReaderLibRaw::extractPreview(): Unable to write to image file";
constexpr const char* developWrite = "RawReaderLibRaw::developRaw(): Unable to write to image file";
constexpr const char* cropUnknown =
    "RawReaderLibRaw::getCameraCropping(): Cropped image size can not be determined";
constexpr const char* previewSizeNone = "RawReaderLibRaw::getPreviewSize(): No preview available";
}  // namespace texts

// Builds messages as "ErrorCode(n) " followed by LibRaw's own text for that code.
std::string _libRawError(int code) {
  return "ErrorCode(" + std::to_string(code) + ") " + libraw_strerror(code);
}

// LibRaw's flip value to EXIF orientation.
ImageOrientation _orientationOfFlip(int flip) {
  static constexpr std::uint32_t table[] = {1, 2, 4, 3, 5, 8, 6, 7};
  // Flip values outside 0..7 answer normal instead of reading past the eight-entry table.
  if (flip < 0 || flip > 7) return ImageOrientation::normal;
  return static_cast<ImageOrientation>(table[flip]);
}

// Turns a thumbnail to display orientation unless the camera already did:
// it still has the stored image's landscape or portrait shape.
void _fixThumbnailOrientation(cv::Mat& image, ImageOrientation orientation,
                              std::uint32_t storedWidth, std::uint32_t storedHeight) {
  utils::applyImageOrientation(image, orientation, [&] {
    constexpr float epsilon = std::numeric_limits<float>::epsilon();
    // r1 is stored width over height minus one: positive for landscape, negative for portrait. r2
    // uses rows over cols, the inverse ratio, so the signs differ exactly when the thumbnail keeps
    // the stored shape. Example: stored 6000x4000 gives r1 = 0.5. A thumbnail 1620 wide and 1080
    // high gives r2 ≈ -0.33; the signs differ and the predicate is true. One 1080 wide and 1620
    // high gives r2 = 0.5 and the predicate is false.
    const float r1 = static_cast<float>(storedWidth) / static_cast<float>(storedHeight) - 1.0f;
    const float r2 = static_cast<float>(image.rows) / static_cast<float>(image.cols) - 1.0f;
    // A square stored image or thumbnail, with a ratio within float epsilon of 1, shows no shape,
    // so the predicate answers true.
    if (std::fabs(r1) < epsilon || std::fabs(r2) < epsilon) return true;
    return (r1 < 0.0f) != (r2 < 0.0f);
  });
}

}  // namespace

RawReaderLibRaw::RawReaderLibRaw(std::string path) : path_(std::move(path)), file_(path_) {
  // Checked before anything is opened, so a file named as DNG never reaches LibRaw.
  if (independent::hasExtension(path_, ".dng"))
    throw RawModuleException(Code::readError, texts::dngExcluded);
  // LibRaw would answer an input error for what it cannot open; it is never
  // handed a FIFO or device, on which it would wait or read without end.
  if (!file_.isOpen())
    throw RawModuleException(Code::readError, texts::couldNotOpen + _libRawError(LIBRAW_IO_ERROR));
  processor_ = std::make_unique<LibRaw>(0);
  _openFile();
  orientation_ = _orientationOfFlip(processor_->imgdata.sizes.flip);
  // adjust_sizes_info_only fills iwidth and iheight without unpacking pixel data.
  const int error = processor_->adjust_sizes_info_only();
  if (error != LIBRAW_SUCCESS)
    throw RawModuleException(Code::internalError, texts::couldNotAdjust + _libRawError(error));
  outputWidth_ = processor_->imgdata.sizes.iwidth;
  outputHeight_ = processor_->imgdata.sizes.iheight;
  swapped_ = isSwappedXY(orientation_);
  // The output size is in display orientation, so when the orientation swaps axes the stored size
  // is its transpose. Example: output 4000x6000 with a swapping orientation gives stored
  // 6000x4000.
  storedWidth_ = swapped_ ? outputHeight_ : outputWidth_;
  storedHeight_ = swapped_ ? outputWidth_ : outputHeight_;
  // Leaves the processor freshly opened, the state every operation expects to start from.
  recycle();
}

RawReaderLibRaw::~RawReaderLibRaw() = default;

void RawReaderLibRaw::_openFile() {
  // LibRaw opens the name that RegularFile gives for the descriptor held since construction, so it
  // reads the file that passed the regular-file check.
  const int error = processor_->open_file(file_.reopenPath().c_str());
  if (error != LIBRAW_SUCCESS)
    throw RawModuleException(Code::readError, texts::couldNotOpen + _libRawError(error));
  // The pixel limit is checked on every open, including each recycle.
  detail::requireWithinPixelLimit(*processor_, texts::constructor);
}

void RawReaderLibRaw::recycle() {
  // Resetting first frees what the previous unpack or processing left in the processor, before the
  // file is opened again.
  processor_->recycle();
  _openFile();
}

std::pair<StatusResult, cv::Mat> RawReaderLibRaw::developRawToCvMat(std::uint32_t outWidth,
                                                                    std::uint32_t outHeight,
                                                                    std::uint32_t cropWidth,
                                                                    std::uint32_t cropHeight) {
  using Result = std::pair<StatusResult, cv::Mat>;
  return guarded<Result>(texts::developRawToCvMat, detail::module, [&]() -> Result {
    const auto fail = [](const char* what, int error) {
      return RawModuleException(Code::internalError,
                                std::string(texts::developRawToCvMat) + what + _libRawError(error));
    };
    int error = processor_->unpack();
    if (error != LIBRAW_SUCCESS) throw fail(texts::couldNotUnpack, error);
    libraw_output_params_t& params = processor_->imgdata.params;
    // Output settings: camera and automatic white balance, sRGB output, 8 bits per sample, linear
    // interpolation, no median passes or noise reduction, full size.
    params.use_auto_wb = 1;
    params.use_camera_wb = 1;
    params.use_camera_matrix = 0;
    params.output_color = 1;
    params.output_bps = 8;
    params.user_qual = 0;
    params.med_passes = 0;
    params.auto_bright_thr = 0.01f;
    params.fbdd_noiserd = 0;
    params.half_size = 0;
    // The crop is applied only when both sides are given and fit the stored size; otherwise the
    // whole image is developed. Example: stored 6000x4000 with crop 5400x3600 gives a cropbox
    // origin of (300, 200) and a size of 5400x3600.
    if (cropWidth != 0 && cropHeight != 0 && cropWidth <= storedWidth_ &&
        cropHeight <= storedHeight_) {
      params.cropbox[0] = (storedWidth_ - cropWidth) / 2;
      params.cropbox[1] = (storedHeight_ - cropHeight) / 2;
      params.cropbox[2] = cropWidth;
      params.cropbox[3] = cropHeight;
    }
    error = processor_->dcraw_process();
    if (error != LIBRAW_SUCCESS) throw fail(texts::couldNotProcess, error);
    libraw_processed_image_t* processed = processor_->dcraw_make_mem_image(&error);
    // LibRaw can hand back a buffer together with an error; it is released here because
    // ownDeveloped never took it.
    if (processed == nullptr || error != LIBRAW_SUCCESS) {
      if (processed != nullptr) LibRaw::dcraw_clear_mem(processed);
      throw fail(texts::couldNotMakeImage, error);
    }
    // From here the buffer belongs to image, so it is released on the throws below as well.
    detail::DevelopedImage image = detail::ownDeveloped(processed);
    // Only 8-bit grey or RGB output is accepted, matching output_bps 8 above; anything else is
    // reported with its channel and bit counts.
    if (image->bits != 8 || (image->colors != 1 && image->colors != 3)) {
      throw RawModuleException(Code::internalError,
                               texts::unexpectedResult + std::to_string(image->colors) +
                                   " channels and " + std::to_string(image->bits) + " bits");
    }
    if (image->width == 0 || image->height == 0)
      throw RawModuleException(Code::internalError, texts::noMatrix);
    // The copy no longer refers to LibRaw's buffer, which is released on the next line, before
    // resizing.
    cv::Mat result = detail::copyDeveloped(*image);
    image.reset();
    if (result.empty() ||
        (result.channels() != 1 && result.channels() != 3 && result.channels() != 4))
      throw RawModuleException(Code::internalError, texts::unableToDecode);
    // Resizing comes after the crop: the crop decides the content and this step only the pixel
    // count.
    detail::resizeExactly(result, outWidth, outHeight);
    // Recycled only on success, once the result no longer depends on the processor.
    recycle();
    return {ok(), result};
  });
}

cv::Mat RawReaderLibRaw::_decodeThumbnail(const char* prefix) {
  const libraw_thumbnail_t& thumbnail = processor_->imgdata.thumbnail;
  const auto fail = [prefix](const char* what) {
    return RawModuleException(Code::readError, std::string(prefix) + what);
  };
  // Bitmap thumbnails are packed RGB triples, so tlength must cover 3 bytes per pixel before the
  // buffer is wrapped without copying.
  if (thumbnail.tformat == LIBRAW_THUMBNAIL_BITMAP) {
    if (thumbnail.thumb == nullptr || thumbnail.tlength < 3u * thumbnail.twidth * thumbnail.theight)
      throw fail(texts::bitmapFailed);
    const cv::Mat wrapped(thumbnail.theight, thumbnail.twidth, CV_8UC3, thumbnail.thumb);
    if (wrapped.empty()) throw fail(texts::bitmapFailed);
    cv::Mat image;
    // cvtColor writes a new BGR matrix, so the result outlives the thumbnail buffer that recycle
    // frees.
    cv::cvtColor(wrapped, image, cv::COLOR_RGB2BGR);
    return image;
  }
  if (thumbnail.tformat == LIBRAW_THUMBNAIL_JPEG) {
    if (thumbnail.thumb == nullptr || thumbnail.tlength == 0) throw fail(texts::previewDamaged);
    // The JPEG bytes are copied out of LibRaw's buffer before decoding, for the same reason.
    const Bytes bytes(thumbnail.thumb, thumbnail.thumb + thumbnail.tlength);
    cv::Mat image = detail::decodeColor(bytes);
    if (image.empty()) throw fail(texts::decodeFailed);
    return image;
  }
  // Any other tformat is refused.
  throw fail(texts::unsupportedFormat);
}

std::pair<StatusResult, Bytes> RawReaderLibRaw::readPreview(std::uint32_t minSize,
                                                            std::uint32_t maxPixelSize) {
  using Result = std::pair<StatusResult, Bytes>;
  return guarded<Result>(texts::readPreview, detail::module, [&]() -> Result {
    // Needs the fresh open left by the previous operation; the failure returns just below recycle
    // before they answer.
    const int error = processor_->unpack_thumb();
    if (error == LIBRAW_NO_THUMBNAIL) {
      recycle();
      return {StatusResult(Code::previewUnavailable, texts::noThumbnailInFile), {}};
    }
    if (error != LIBRAW_SUCCESS) {
      recycle();
      return {
          StatusResult(Code::internalError, std::string(texts::readPreview) +
                                                texts::couldNotUnpackThumb + _libRawError(error)),
          {}};
    }
    const libraw_thumbnail_t& thumbnail = processor_->imgdata.thumbnail;
    // The preview counts as too small only when both sides fall short. Example: minSize 200
    // rejects 160x120 but accepts 320x120.
    if (thumbnail.twidth < minSize && thumbnail.theight < minSize) {
      recycle();
      return {StatusResult(Code::previewUnavailable, texts::readPreviewTooSmall), {}};
    }
    // Both come from cached metadata and leave the unpacked thumbnail alone.
    auto [orientationStatus, orientation] = getOrientation();
    if (!orientationStatus.ok()) return {orientationStatus, {}};
    auto [sizeStatus, size] = getSize();
    if (!sizeStatus.ok()) return {sizeStatus, {}};
    cv::Mat image;
    try {
      image = _decodeThumbnail(texts::readPreview);
    } catch (const RawModuleException&) {
      // The next operation must find the file freshly opened here too.
      recycle();
      throw;
    }
    // Scaling comes before turning: the orientation test compares shapes, which scaling keeps.
    detail::scaleLongerSideDown(image, maxPixelSize);
    _fixThumbnailOrientation(image, orientation, storedWidth_, storedHeight_);
    Bytes bytes = detail::encodeJpeg(image);
    recycle();
    return {ok(), std::move(bytes)};
  });
}

std::pair<StatusResult, Bytes> RawReaderLibRaw::createPreview(std::uint32_t width,
                                                              std::uint32_t height, float quality) {
  using Result = std::pair<StatusResult, Bytes>;
  return guarded<Result>(texts::createPreview, detail::standardOnly, [&]() -> Result {
    // The crop is in stored orientation; width and height are passed on unchanged as the output
    // size, so the preview keeps LibRaw's display orientation.
    const ImageSize crop = calculateCropping();
    auto [status, image] = developRawToCvMat(width, height, crop.first, crop.second);
    if (!status.ok()) return {status, {}};
    Bytes bytes = detail::encodeJpeg(image, detail::jpegQualityPercent(quality));
    recycle();
    return {ok(), std::move(bytes)};
  });
}

StatusResult RawReaderLibRaw::extractPreview(const std::string& targetPath) {
  return guarded<StatusResult>(texts::extractPreview, detail::standardOnly, [&] {
    const int error = processor_->unpack_thumb();
    if (error == LIBRAW_NO_THUMBNAIL) {
      recycle();
      return StatusResult(Code::previewUnavailable, texts::extractNone);
    }
    if (error != LIBRAW_SUCCESS) {
      recycle();
      return StatusResult(
          Code::internalError,
          std::string(texts::extractPreview) + texts::couldNotUnpackThumb + _libRawError(error));
    }
    cv::Mat image;
    try {
      image = _decodeThumbnail(texts::extractPreview);
    } catch (const RawModuleException& e) {
      recycle();
      return StatusResult(e.statusCode(), e.description());
    }
    // The written preview is in stored orientation: a thumbnail that isRotatedPreview reports as
    // turned gets the reverse of orientation_ applied.
    if (utils::isRotatedPreview(image.cols, image.rows, storedWidth_, storedHeight_, orientation_))
      utils::applyImageOrientation(image, utils::revertImageOrientation(orientation_));
    const Bytes bytes = detail::encodeJpeg(image);
    // Recycled before writing, so the processor is reset whether or not the write succeeds.
    recycle();
    if (bytes.empty() || !detail::writeBytes(targetPath, bytes))
      return StatusResult(Code::writeError, texts::extractWrite);
    return ok();
  });
}

std::pair<StatusResult, Bytes> RawReaderLibRaw::developRaw() {
  using Result = std::pair<StatusResult, Bytes>;
  return guarded<Result>(texts::developRaw, detail::standardOnly, [&]() -> Result {
    const ImageSize crop = calculateCropping();
    // LibRaw delivers display orientation, so with a swapping orientation the output size is the
    // crop transposed. Example: crop 5400x3600 gives output 3600x5400, and reverting the
    // orientation below brings it back to 5400x3600 in stored orientation.
    const std::uint32_t width = swapped_ ? crop.second : crop.first;
    const std::uint32_t height = swapped_ ? crop.first : crop.second;
    auto [status, image] = developRawToCvMat(width, height, crop.first, crop.second);
    if (!status.ok()) return {status, {}};
    utils::applyImageOrientation(image, utils::revertImageOrientation(orientation_));
    Bytes bytes = detail::encodeJpeg(image);
    recycle();
    return {ok(), std::move(bytes)};
  });
}

StatusResult RawReaderLibRaw::developRaw(const std::string& targetPath) {
  return guarded<StatusResult>(texts::developRawTarget, detail::standardOnly, [&] {
    // Develops through developRaw() and hands its status and bytes to writeDeveloped for the
    // target file.
    return detail::writeDeveloped(developRaw(), targetPath, texts::developWrite);
  });
}

std::pair<StatusResult, ImageSize> RawReaderLibRaw::getCameraCropping() {
  const libraw_raw_inset_crop_t& crop = processor_->imgdata.sizes.raw_inset_crop;
  // The camera's inset crop counts only when both sides are known; otherwise the status carries
  // cropSizeUnknown and the size is {0,0}.
  if (crop.cwidth != 0 && crop.cheight != 0) return {ok(), {crop.cwidth, crop.cheight}};
  return {StatusResult(Code::cropSizeUnknown, texts::cropUnknown), {0, 0}};
}

ImageSize RawReaderLibRaw::calculateCropping() {
  std::optional<ImageSize> cameraCrop;
  // A failure of either query only drops that hint; utils::calculateCropping then works from the
  // stored size and whatever is left.
  if (auto [status, crop] = getCameraCropping(); status.ok()) cameraCrop = crop;
  std::optional<ImageSize> previewSize;
  if (auto [status, size] = getPreviewSize(); status.ok()) previewSize = size;
  return utils::calculateCropping({storedWidth_, storedHeight_}, cameraCrop, previewSize);
}

std::pair<StatusResult, ImageSize> RawReaderLibRaw::getSize() {
  using Result = std::pair<StatusResult, ImageSize>;
  return guarded<Result>(texts::getSize, detail::module, [&]() -> Result {
    // The reported size is the crop, not the full stored size.
    return {ok(), calculateCropping()};
  });
}

std::pair<StatusResult, ImageSize> RawReaderLibRaw::getPreviewSize() {
  using Result = std::pair<StatusResult, ImageSize>;
  return guarded<Result>(texts::getPreviewSize, detail::module, [&]() -> Result {
    // Reads thumbnail metadata set when the file was opened; no unpack_thumb is needed.
    const libraw_thumbnail_t& thumbnail = processor_->imgdata.thumbnail;
    if (thumbnail.twidth == 0 || thumbnail.theight == 0)
      return {StatusResult(Code::previewUnavailable, texts::previewSizeNone), {0, 0}};
    ImageSize size{thumbnail.twidth, thumbnail.theight};
    // Brings the preview size to stored orientation: a 1080x1620 preview that isRotatedPreview
    // judges turned against stored 6000x4000 is reported as 1620x1080.
    if (utils::isRotatedPreview(size.first, size.second, storedWidth_, storedHeight_, orientation_))
      std::swap(size.first, size.second);
    return {ok(), size};
  });
}

std::pair<StatusResult, ImageOrientation> RawReaderLibRaw::getOrientation() {
  // Cached at construction, so this never fails and needs no guard.
  return {ok(), orientation_};
}

std::pair<StatusResult, bool> RawReaderLibRaw::isPreviewFullSize() {
  using Result = std::pair<StatusResult, bool>;
  return guarded<Result>(texts::isPreviewFullSize, detail::standardOnly, [&]() -> Result {
    auto [status, previewSize] = getPreviewSize();
    // A missing preview is an ordinary answer here: ok and false.
    if (!status.ok()) return {ok(), false};
    std::optional<ImageSize> cameraCrop;
    if (auto [cropStatus, crop] = getCameraCropping(); cropStatus.ok()) cameraCrop = crop;
    // Compared against the stored size and, when known, the camera's crop.
    return {ok(), utils::isPreviewFullSize(previewSize, {storedWidth_, storedHeight_}, cameraCrop)};
  });
}

}  // namespace qor::raw

/*
 * Implements the PSD reader through Magick++. initialize loads an sRGB ICC profile from the
 * resource directory into a process-wide blob. The constructor pings the document for size and
 * orientation only. The pixels are read on first development under mutex_, converted to sRGB, and
 * their alpha is removed against black. A process-wide counter starts ImageMagick with the first
 * reader and never stops it. Preview operations report notImplemented, and development copies the
 * pixels as BGR into an OpenCV matrix before encoding a JPEG.
 */
#include "RawReaderImageMagick.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include <Magick++.h>

#include "Codec.hpp"
#include "DeclaredSize.hpp"
#include "FileAccess.hpp"
#include "Guard.hpp"
#include "qor/independent/FileNames.hpp"
#include "qor/raw/error_handling/RawModuleException.hpp"

namespace qor::raw {
namespace {

using detail::guarded;
using detail::ok;
using error_handling::RawModuleException;
using Code = RawModuleStatusCodes;

// Black: what transparent pixels become when loadImage removes the alpha channel.
constexpr const char* ALPHA_CHANNEL_BACKGROUND_COLOR = "#000000";
constexpr const char* kProfileFileName = "sRGB2014.icc";

namespace texts {
constexpr const char* createPreview = "RawReaderImageMagick::createPreview(): ";
constexpr const char* developRaw = "RawReaderImageMagick::developRaw(): ";
constexpr const char* developRawTarget = "RawReaderImageMagick::developRaw(targetPath): ";
constexpr const char* developRawToCvMat = "RawReaderImageMagick::developRawToCvMat(): ";
constexpr const char* constructor = "RawReaderImageMagick::RawReaderImageMagick(): ";
constexpr const char* profileNotFound = "initialize(): Color profile not found: \"";
constexpr const char* couldNotOpen = "RawReaderImageMagick: Could not open file: ";
constexpr const char* couldNotReadFile = "RawReaderImageMagick: Could not read file: ";
constexpr const char* onlyPsd =
    "RawReaderImageMagick::RawReaderImageMagick(): Only PSD files are supported.";
constexpr const char* couldNotReadImage =
    "RawReaderImageMagick::RawReaderImageMagick(): Could not read image: ";
constexpr const char* noProfile =
    "RawReaderImageMagick: Not color profile loaded. Please call initialize() first";
constexpr const char* developWrite =
    "RawReaderImageMagick::developRaw(): Unable to write to image file";
constexpr const char* readPreviewMissing = "RawReaderImageMagick::readPreview(): Not implemented";
constexpr const char* extractMissing =
    "RawReaderImageMagick::extractPreview(): Extract preview not implemented for this format";
constexpr const char* previewSizeMissing =
    "RawReaderImageMagick::getPreviewSize(): Reading preview not implemented for this format";
// The message of the out_of_range that _orientation throws for an unknown orientation value.
constexpr const char* keyNotFound = "map::at:  key not found";
}  // namespace texts

// A function-local static, so the mutex exists before the first counter update whatever the order
// of static initialisation.
std::mutex& _instanceCounterMutex() {
  static std::mutex mutex;
  return mutex;
}

// Counts the readers alive. ImageMagick is started with the first reader and
// then kept for the life of the process: stopping it when the count returns
// to 0 would pull it from under any other Magick++ user in the process, and
// ImageMagick 6 does not promise a clean restart.
void updateInstanceCounterMagick(bool increment) {
  // count and started are only touched under the lock below; once set, started stays true, so
  // InitializeMagick runs at most once.
  static std::uint32_t count = 0;
  static bool started = false;
  std::lock_guard<std::mutex> lock(_instanceCounterMutex());
  if (increment) {
    if (!started) {
      Magick::InitializeMagick(nullptr);
      started = true;
    }
    ++count;
  } else if (count > 0) {
    --count;
  }
}

ImageOrientation _orientation(Magick::OrientationType type) {
  // Values 0 and 1 both map to normal; 2 to 8 map to the turns and mirrors of the EXIF orientation
  // numbering.
  static const std::map<int, ImageOrientation> table = {
      {0, ImageOrientation::normal},
      {1, ImageOrientation::normal},
      {2, ImageOrientation::mirrorHorizontal},
      {3, ImageOrientation::rotate180},
      {4, ImageOrientation::mirrorVertical},
      {5, ImageOrientation::transpose},
      {6, ImageOrientation::rotate90Clockwise},
      {7, ImageOrientation::transverse},
      {8, ImageOrientation::rotate90CounterClockwise}};
  const auto found = table.find(static_cast<int>(type));
  // An unknown value throws std::out_of_range; the constructor's catch-all then takes back the
  // count and rethrows.
  if (found == table.end()) throw std::out_of_range(texts::keyNotFound);
  return found->second;
}

}  // namespace

// One blob for the process, filled by initialize and read by every loadImage; it stays empty until
// initialize succeeds.
Magick::Blob& RawReaderImageMagick::getColorProfileSRGB() {
  static Magick::Blob profile;
  return profile;
}

void RawReaderImageMagick::initialize(const std::string& resourceDir) {
  const std::filesystem::path path = std::filesystem::path(resourceDir) / kProfileFileName;
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  // Both a status error and a missing file report profileNotFound with the full path.
  if (error || status.type() == std::filesystem::file_type::not_found)
    throw RawModuleException(Code::internalError, texts::profileNotFound + path.string());
  std::ifstream file(path, std::ios::binary);
  if (!file) throw RawModuleException(Code::internalError, texts::couldNotOpen + path.string());
  // The size comes from seeking to the end; an empty file or a short read throws couldNotReadFile.
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  file.seekg(0);
  std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size <= 0 || !file.read(bytes.data(), size))
    throw RawModuleException(Code::internalError, texts::couldNotReadFile + path.string());
  // Replaces any earlier profile, so a second initialize with another directory applies to
  // documents loaded after it.
  getColorProfileSRGB() = Magick::Blob(bytes.data(), bytes.size());
}

RawReaderImageMagick::RawReaderImageMagick(std::string path)
    : path_(std::move(path)), file_(path_) {
  // The extension is checked before the file is used, so a non-.psd name throws onlyPsd whether or
  // not the file exists.
  if (!independent::hasExtension(path_, ".psd"))
    throw RawModuleException(Code::readError, texts::onlyPsd);
  if (!file_.isOpen())
    throw RawModuleException(Code::readError, texts::couldNotOpen + detail::unopenedReason(file_));
  // The count goes up before the ping, which needs ImageMagick started. counted_ records it, so
  // each failure path below and the destructor take it back exactly once.
  updateInstanceCounterMagick(/*increment=*/true);
  counted_ = true;
  try {
    image_ = std::make_unique<Magick::Image>();
    // ping reads the header only, which gives columns, rows and orientation without any pixels.
    image_->ping(file_.reopenPath());
  } catch (const std::exception& e) {
    updateInstanceCounterMagick(/*increment=*/false);
    counted_ = false;
    throw RawModuleException(Code::readError, texts::couldNotOpen + std::string(e.what()));
  }
  try {
    // The probe read only the header; the pixels are read later, and only
    // for a document within the limit.
    detail::requireWithinPixelLimit(
        ImageSize{static_cast<std::uint32_t>(std::min<std::size_t>(image_->columns(), UINT32_MAX)),
                  static_cast<std::uint32_t>(std::min<std::size_t>(image_->rows(), UINT32_MAX))},
        texts::constructor);
    width_ = static_cast<std::uint16_t>(image_->columns());
    height_ = static_cast<std::uint16_t>(image_->rows());
    // An orientation outside the table throws here, after the limit check, and is rethrown as it
    // is.
    orientation_ = _orientation(image_->orientation());
  } catch (...) {
    updateInstanceCounterMagick(/*increment=*/false);
    counted_ = false;
    throw;
  }
}

RawReaderImageMagick::~RawReaderImageMagick() {
  // The image is released before the count goes down.
  image_.reset();
  if (counted_) updateInstanceCounterMagick(/*increment=*/false);
}

void RawReaderImageMagick::loadImage() {
  // Works on a local image, so a failure part way leaves image_ (the pinged header) and loaded_
  // unchanged, and a later call tries again.
  auto image = std::make_unique<Magick::Image>();
  try {
    image->read(file_.reopenPath());
  } catch (const std::exception& e) {
    throw RawModuleException(Code::readError, texts::couldNotReadImage + std::string(e.what()));
  }
  try {
    // Only a document not already in sRGB needs the profile. A missing profile throws noProfile
    // with internalError, which passes out unchanged below.
    if (image->colorSpace() != Magick::sRGBColorspace) {
      const Magick::Blob& profile = getColorProfileSRGB();
      if (profile.length() == 0) throw RawModuleException(Code::internalError, texts::noProfile);
      image->iccColorProfile(profile);
      // A document without a profile of its own only gets the profile
      // attached; convert its pixels so that what we export is sRGB.
      if (image->colorSpace() != Magick::sRGBColorspace) image->colorSpace(Magick::sRGBColorspace);
    }
    image->backgroundColor(Magick::Color(ALPHA_CHANNEL_BACKGROUND_COLOR));
    // Alpha is removed after the background is set, so transparency is flattened onto black.
    image->alphaChannel(MagickCore::RemoveAlphaChannel);
  } catch (const RawModuleException&) {
    throw;
  } catch (const std::exception& e) {
    throw RawModuleException(Code::readError, texts::couldNotReadImage + std::string(e.what()));
  }
  // Only a fully converted document counts as loaded.
  image_ = std::move(image);
  loaded_ = true;
}

void RawReaderImageMagick::ensureImageLoaded() {
  // mutex_ makes concurrent first developments load only once; callers that come later see loaded_
  // set and skip the load.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!loaded_) loadImage();
}

std::pair<StatusResult, cv::Mat> RawReaderImageMagick::developRawToCvMat(std::uint32_t width,
                                                                         std::uint32_t height) {
  using Result = std::pair<StatusResult, cv::Mat>;
  return guarded<Result>(texts::developRawToCvMat, detail::module, [&]() -> Result {
    ensureImageLoaded();
    // The loaded image gives the size of an 8-bit three-channel matrix.
    const auto columns = static_cast<int>(image_->columns());
    const auto rows = static_cast<int>(image_->rows());
    cv::Mat image(rows, columns, CV_8UC3);
    // Magick writes the pixels straight into the new matrix's buffer as B, G, R bytes, which
    // matches CV_8UC3's layout.
    image_->write(0, 0, image_->columns(), image_->rows(), "BGR", Magick::CharPixel, image.data);
    detail::resizeExactly(image, width, height);
    return {ok(), image};
  });
}

std::pair<StatusResult, Bytes> RawReaderImageMagick::createPreview(std::uint32_t width,
                                                                   std::uint32_t height,
                                                                   float quality) {
  using Result = std::pair<StatusResult, Bytes>;
  return guarded<Result>(texts::createPreview, detail::module, [&]() -> Result {
    auto [status, image] = developRawToCvMat(width, height);
    if (!status.ok()) return {status, {}};
    return {ok(), detail::encodeJpeg(image, detail::jpegQualityPercent(quality))};
  });
}

std::pair<StatusResult, Bytes> RawReaderImageMagick::developRaw() {
  using Result = std::pair<StatusResult, Bytes>;
  return guarded<Result>(texts::developRaw, detail::module, [&]() -> Result {
    // Develops at the size the constructor found by pinging.
    auto [sizeStatus, size] = getSize();
    if (!sizeStatus.ok()) return {sizeStatus, {}};
    auto [status, image] = developRawToCvMat(size.first, size.second);
    if (!status.ok()) return {status, {}};
    return {ok(), detail::encodeJpeg(image)};
  });
}

StatusResult RawReaderImageMagick::developRaw(const std::string& targetPath) {
  // Only standard exceptions are handled here; developRaw has already turned RawModuleException
  // into a status.
  return guarded<StatusResult>(texts::developRawTarget, detail::standardOnly, [&] {
    return detail::writeDeveloped(developRaw(), targetPath, texts::developWrite);
  });
}

std::pair<StatusResult, ImageSize> RawReaderImageMagick::getSize() {
  return {ok(), {width_, height_}};
}

std::pair<StatusResult, ImageOrientation> RawReaderImageMagick::getOrientation() {
  return {ok(), orientation_};
}

// A PSD document gets no preview, so the answer is success with false, and RawReader::developRaw
// goes straight to development.
std::pair<StatusResult, bool> RawReaderImageMagick::isPreviewFullSize() { return {ok(), false}; }

std::pair<StatusResult, Bytes> RawReaderImageMagick::readPreview(std::uint32_t, std::uint32_t) {
  // Both arguments are ignored; the status is notImplemented and no bytes are returned.
  return {StatusResult(Code::notImplemented, texts::readPreviewMissing), {}};
}

StatusResult RawReaderImageMagick::extractPreview(const std::string&) {
  return StatusResult(Code::notImplemented, texts::extractMissing);
}

std::pair<StatusResult, ImageSize> RawReaderImageMagick::getPreviewSize() {
  return {StatusResult(Code::notImplemented, texts::previewSizeMissing), {0, 0}};
}

}  // namespace qor::raw

#include <algorithm>
#include <cctype>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ImageDecoding.hpp"
#include "ImageLoadingTexts.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/independent/FileUri.hpp"
#include "qor/logging/Logging.hpp"
#include "qor/raw/ImageLimits.hpp"
#include "qor/tessiv/engine/image_loading/ResourceFetch.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine::image_handler::detail {

using error_handling::StatusCodes;
using error_handling::TessivException;

namespace {

// Local files are held to the size limit of downloads.
constexpr std::uint64_t kMaxLocalFileBytes = FetchLimits{}.maxBytes;
static_assert(kMaxLocalFileBytes == raw::kMaxEncodedBytes,
              "image loading and the image-reading library hold encoded images to one limit");

}  // namespace

std::string _trim(std::string const& text) {
  auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
  auto end =
      std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
  return std::string(begin, end);
}

std::string _localPathOf(std::string const& uri) {
  try {
    return independent::fileUriToPath(uri);
  } catch (std::invalid_argument const&) {
    throw TessivException(StatusCodes::IMAGE_NOT_READABLE, texts::cannotOpenFile(uri));
  }
}

independent::RegularFile _openLocalFile(std::string const& path) {
  independent::RegularFile file(path);
  switch (file.state()) {
    case independent::RegularFile::State::open:
      return file;
    case independent::RegularFile::State::notRegular:
      throw TessivException(StatusCodes::IMAGE_NOT_READABLE, texts::cannotReadFile(path));
    default:
      throw TessivException(StatusCodes::IMAGE_NOT_READABLE, texts::cannotOpenFile(path));
  }
}

Bytes _loadIntraResource(std::string const& path) {
  independent::RegularFile const file = _openLocalFile(path);
  // The size is taken from the open file, before any buffer is made: a large
  // (or sparse) file is refused without reading it.
  if (file.size() > kMaxLocalFileBytes) {
    logging::log("ImageHandler::_loadIntraResource: " + texts::quoted(path) + " has " +
                     std::to_string(file.size()) + " bytes, more than " +
                     std::to_string(kMaxLocalFileBytes),
                 std::string(texts::kLogKey), /*indent=*/0, logging::LogMsgType::Info);
    throw TessivException(StatusCodes::IMAGE_NOT_READABLE, texts::cannotReadFile(path));
  }
  Bytes bytes(static_cast<std::size_t>(file.size()));
  try {
    if (file.readAt(/*position=*/0, bytes.data(), bytes.size()) != bytes.size()) {
      throw TessivException(StatusCodes::IMAGE_NOT_READABLE, texts::cannotReadFile(path));
    }
  } catch (std::system_error const&) {
    throw TessivException(StatusCodes::IMAGE_NOT_READABLE, texts::cannotReadFile(path));
  }
  return bytes;
}

void _rotateImageByExifOrientation(cv::Mat& image, std::uint32_t orientation) {
  if (image.empty()) return;
  switch (orientation) {
    case 2:
      cv::flip(image, image, 1);
      break;
    case 3:
      cv::flip(image, image, -1);
      break;
    case 4:
      cv::flip(image, image, 0);
      break;
    case 5:
      cv::transpose(image, image);
      break;
    case 6:
      cv::transpose(image, image);
      cv::flip(image, image, 1);
      break;
    case 7:
      cv::transpose(image, image);
      cv::flip(image, image, -1);
      break;
    case 8:
      cv::transpose(image, image);
      cv::flip(image, image, 0);
      break;
    default:
      break;
  }
}

namespace {

// The turn that undoes `orientation`: the two quarter turns swap, every other
// value is its own inverse.
std::uint32_t _inverseOrientation(std::uint32_t orientation) {
  if (orientation == 6) return 8;
  if (orientation == 8) return 6;
  return orientation;
}

void _convertTo8Bit(cv::Mat& image) {
  if (image.depth() == CV_8U) return;
  if (image.depth() == CV_16U) {
    image.convertTo(image, CV_8U, 255.0 / 65535.0);
    return;
  }
  std::cout << texts::unexpectedDepth(image.depth()) << "\n";
  double maximum = 0;
  cv::minMaxLoc(image.reshape(1), nullptr, &maximum);
  // An all-zero (or all-negative) image has no useful scale; keep it black
  // rather than dividing by zero.
  image.convertTo(image, CV_8U, maximum > 0 ? 255.0 / maximum : 1.0);
}

}  // namespace

cv::Mat _decodeImageOpencv(std::string const& uri, Bytes const& bytes,
                           std::uint32_t previewOrientation, Region const& region,
                           ImageProperties const& properties, std::uint32_t minImageDimension,
                           std::optional<std::uint32_t> minSquarePixels, std::string const& type) {
  std::uint32_t const orientation = properties.exifOrientation();
  int flags = cv::IMREAD_COLOR;
  if (orientation != 0) flags |= cv::IMREAD_IGNORE_ORIENTATION;

  Bytes const fileBytes = bytes.empty() ? _loadIntraResource(_localPathOf(uri)) : Bytes();
  Bytes const& data = bytes.empty() ? fileBytes : bytes;
  // OpenCV allocates the whole image as soon as it has read the header, so
  // the size the header declares is checked first; data whose size cannot be
  // read is not decoded at all.
  std::optional<raw::ImageSize> const declared = raw::declaredImageSize(data.data(), data.size());
  if (!declared) {
    throw TessivException(StatusCodes::UNSUPPORTED_PIXEL_TYPE, texts::opencvGaveNoImage(type));
  }
  if (!raw::isWithinPixelLimit(*declared)) {
    throw TessivException(
        StatusCodes::UNSUPPORTED_PIXEL_TYPE,
        texts::tooManyPixels(declared->first, declared->second, raw::kMaxImagePixels));
  }
  cv::Mat image = _decodeJpegReusingBuffer(data, /*applyFileOrientation=*/orientation == 0);
  if (image.empty()) {
    // The thread's buffer is of no use to this photo: it is not kept beside it.
    _dropThreadPhotoBuffer();
    image = cv::imdecode(data, flags);
  }
  if (image.empty()) {
    throw TessivException(StatusCodes::UNSUPPORTED_PIXEL_TYPE, texts::opencvGaveNoImage(type));
  }

  if (previewOrientation >= 1 && previewOrientation <= 8 && !bytes.empty() && orientation != 0) {
    _rotateImageByExifOrientation(image, _inverseOrientation(previewOrientation));
  }

  if (region) {
    _checkRegionFits(*region, image.cols, image.rows);
    cv::Mat roi = region->getRoi(image);
    // A region inside the image is a view on the whole decoded photo; copy it
    // so the result does not keep the full-size buffer alive.
    image = roi.u == image.u ? roi.clone() : roi;
  }

  if (minImageDimension != 0 && (image.cols < static_cast<long long>(minImageDimension) ||
                                 image.rows < static_cast<long long>(minImageDimension))) {
    throw TessivException(StatusCodes::IMAGE_TOO_SMALL,
                          texts::tooSmall(image.cols, image.rows, minImageDimension));
  }
  if (minSquarePixels &&
      static_cast<long long>(image.rows) * image.cols < static_cast<long long>(*minSquarePixels)) {
    throw TessivException(StatusCodes::IMAGE_TOO_SMALL,
                          texts::tooFewPixels(image.cols, image.rows, *minSquarePixels));
  }

  _convertTo8Bit(image);
  if (properties.convertToGrayscale() && image.channels() > 1) {
    cv::cvtColor(image, image, cv::COLOR_BGR2GRAY);
  }
  if (orientation != 0) _rotateImageByExifOrientation(image, orientation);

  if (image.empty()) {
    throw TessivException(StatusCodes::UNSUPPORTED_PIXEL_TYPE, texts::opencvGaveNoImage(type));
  }
  return image;
}

}  // namespace qor::tessiv::engine::image_handler::detail

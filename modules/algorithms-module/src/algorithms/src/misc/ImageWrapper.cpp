/*
 * Wraps one 8-bit grey or BGR image and caches resized and colour-converted copies of it, so
 * repeated requests for a size, method and colour space reuse earlier work. getImage looks first
 * for an exact stored match. Otherwise it resizes either the full image or the smallest fitting
 * stored copy of the same shape class. It appends the result, plus a converted copy when another
 * colour space is asked for, and returns the last one stored. The wrapper also collects
 * segmentation regions, face fits and left-out faces, and hands out increasing global indices.
 */
#include "qor/algorithms/misc/ImageWrapper.hpp"

#include <stdexcept>
#include <string>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "ImageWrapperTexts.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/error_handling/AlgorithmsException.hpp"

namespace qor::algorithms::misc {
namespace {

using qor::error_handling::AlgorithmsException;
using qor::error_handling::IMAGE_TOO_SMALL_FOR_PLUGIN;

// Integer aspect class of a size, as the cache compares shapes: rows / cols
// truncated, 0 for a zero divisor.
unsigned _aspectClass(unsigned rows, unsigned cols) { return cols == 0 ? 0 : rows / cols; }

bool _hasSize(cv::Mat const& image, unsigned width, unsigned height) {
  return static_cast<unsigned>(image.cols) == width && static_cast<unsigned>(image.rows) == height;
}

}  // namespace

ImageWrapper::ImageWrapper(cv::Mat const& image)
    : image_(image), colorSpace_(ColorSpace::BGR), nextGlobalIndex_(10001) {
  if (image.empty()) {
    throw std::runtime_error(std::string(texts::kInputImageEmpty));
  }
  // Only CV_8UC1, taken as grey, and CV_8UC3, taken as BGR, are accepted; any other type throws.
  if (image.type() == CV_8UC1) {
    colorSpace_ = ColorSpace::GRAY;
  } else if (image.type() != CV_8UC3) {
    throw std::runtime_error(std::string(texts::kUnsupportedImageType));
  }
}

ImageWrapper::~ImageWrapper() = default;

void ImageWrapper::convertColorSpace(cv::Mat const& src, cv::Mat& dst, ColorSpace from,
                                     ColorSpace to) const {
  // The order of checks decides the error reported: a NONE destination is reported before equal
  // spaces, so NONE to NONE reports the destination.
  if (to == ColorSpace::NONE) {
    throw std::runtime_error(std::string(texts::kDestinationSpaceNone));
  }
  if (to == from) {
    throw std::runtime_error(std::string(texts::kSpacesNotDifferent));
  }
  if (from == ColorSpace::NONE) {
    throw std::runtime_error(std::string(texts::kSourceSpaceNone));
  }
  int code = -1;
  switch (from) {
    case ColorSpace::BGR:
      code = to == ColorSpace::GRAY  ? cv::COLOR_BGR2GRAY
             : to == ColorSpace::RGB ? cv::COLOR_BGR2RGB
                                     : -1;
      break;
    case ColorSpace::RGB:
      code = to == ColorSpace::GRAY  ? cv::COLOR_RGB2GRAY
             : to == ColorSpace::BGR ? cv::COLOR_RGB2BGR
                                     : -1;
      break;
    case ColorSpace::GRAY:
      // Grey to RGB uses the BGR code: the grey source gives equal channels, so both channel
      // orders hold the same pixels.
      code = (to == ColorSpace::BGR || to == ColorSpace::RGB) ? cv::COLOR_GRAY2BGR : -1;
      break;
    default:
      throw std::runtime_error(std::string(texts::kUnsupportedSource));
  }
  // Combinations not listed above, such as a destination not covered by the source's branch, end
  // here.
  if (code < 0) {
    throw std::runtime_error(std::string(texts::kUnsupportedDest));
  }
  cv::cvtColor(src, dst, code);
}

void ImageWrapper::resizeAndConvert(cv::Mat const& src, unsigned width, unsigned height,
                                    ResizeMethod method, ResizeSource sourceKind,
                                    ColorSpace srcSpace, ColorSpace dstSpace) {
  cv::Mat out;
  misc::resize(src, out, cv::Size(static_cast<int>(width), static_cast<int>(height)), method);
  if (out.empty()) {
    throw std::runtime_error(std::string(texts::kCouldNotResize));
  }
  // upscaled marks a copy larger than its source in either side. getImage never picks such a copy
  // as a source, and returns one as a result only with allowUpscale.
  bool const upscaled = src.cols < out.cols || src.rows < out.rows;
  // The resized copy is stored in the source's space before any conversion, so later requests can
  // use either copy.
  resizedImages_.push_back({out, method, sourceKind, srcSpace, upscaled});
  if (dstSpace != ColorSpace::NONE && dstSpace != srcSpace) {
    cv::Mat converted;
    convertColorSpace(out, converted, srcSpace, dstSpace);
    if (converted.empty()) {
      throw std::runtime_error(std::string(texts::kCouldNotConvert));
    }
    resizedImages_.push_back({converted, method, sourceKind, dstSpace, upscaled});
  }
}

// Decides whether a copy made with the stored method may serve a request for the requested one.
// Copies from the first four methods serve any request, FILL copies serve none, and methods not
// listed serve only themselves or DEFAULT.
bool ImageWrapper::isResizeMethodCompatible(ResizeMethod const& stored,
                                            ResizeMethod const& requested) const {
  switch (stored) {
    case ResizeMethod::DEFAULT:
    case ResizeMethod::PLAIN:
    case ResizeMethod::HIGH_QUALITY:
    case ResizeMethod::OVERFLOW_HIGH_QUALITY:
      return true;
    case ResizeMethod::SQUASH:
      return requested == ResizeMethod::SQUASH || requested == ResizeMethod::FILL;
    case ResizeMethod::STRICT_SQUASH:
      return requested == ResizeMethod::STRICT_SQUASH || requested == ResizeMethod::DEFAULT;
    case ResizeMethod::SQUASH_FOR_FILL:
      return requested == ResizeMethod::SQUASH || requested == ResizeMethod::SQUASH_FOR_FILL ||
             requested == ResizeMethod::FILL;
    case ResizeMethod::FILL:
      return false;
    case ResizeMethod::OVERFLOW:
      return requested != ResizeMethod::HIGH_QUALITY &&
             requested != ResizeMethod::OVERFLOW_HIGH_QUALITY &&
             requested != ResizeMethod::OVERFLOW_PILLOW_BICUBIC;
    case ResizeMethod::OVERFLOW_PILLOW_BICUBIC:
      return requested != ResizeMethod::HIGH_QUALITY &&
             requested != ResizeMethod::OVERFLOW_HIGH_QUALITY;
    default:
      return requested == stored || requested == ResizeMethod::DEFAULT;
  }
}

// Returns a header sharing the wrapper's pixels, so writing to the result changes the wrapped
// image.
cv::Mat ImageWrapper::getOriginal(unsigned minSide) const {
  if (static_cast<unsigned>(image_.cols) < minSide ||
      static_cast<unsigned>(image_.rows) < minSide) {
    throw AlgorithmsException(IMAGE_TOO_SMALL_FOR_PLUGIN, std::string(texts::kImageTooSmall));
  }
  return image_;
}

cv::Mat ImageWrapper::getOriginal(ColorSpace colorSpace, unsigned minSide) {
  cv::Mat original = getOriginal(minSide);
  // NONE or the image's own space return the original as is; otherwise a full-size converted copy
  // comes through the cache.
  if (colorSpace == ColorSpace::NONE || colorSpace == colorSpace_) {
    return original;
  }
  return getImage(static_cast<unsigned>(image_.cols), static_cast<unsigned>(image_.rows),
                  ResizeMethod::DEFAULT, ResizeSource::FULL_IMAGE, colorSpace,
                  /*allowUpscale=*/false);
}

cv::Mat ImageWrapper::getImage(unsigned width, unsigned height, ResizeMethod method,
                               ResizeSource source, ColorSpace colorSpace, bool allowUpscale) {
  // Without allowUpscale, a request larger than the original in either side throws before any
  // cache lookup.
  if (!allowUpscale &&
      (static_cast<unsigned>(image_.cols) < width || static_cast<unsigned>(image_.rows) < height)) {
    throw AlgorithmsException(IMAGE_TOO_SMALL_FOR_PLUGIN, std::string(texts::kImageTooSmall));
  }

  if (source == ResizeSource::FULL_IMAGE) {
    // The method is compared too: two networks asking for the same size
    // and colour space with different methods must not share pixels.
    for (ResizedImage const& stored : resizedImages_) {
      if (stored.sourceKind == ResizeSource::FULL_IMAGE && _hasSize(stored.image, width, height) &&
          stored.colorSpace == colorSpace && stored.resizeMethod == method) {
        return stored.image;
      }
    }
    resizeAndConvert(image_, width, height, method, ResizeSource::FULL_IMAGE, colorSpace_,
                     colorSpace);
    if (resizedImages_.empty()) {
      throw std::runtime_error(std::string(texts::kCouldNotResizeConvert));
    }
    return resizedImages_.back().image;
  }

  // The smallest adequate stored copy of the same shape class serves as the
  // source, so a chain of ever smaller requests never goes back to the full
  // image.
  ResizedImage const* chosen = nullptr;
  for (ResizedImage const& stored : resizedImages_) {
    // Skips upscaled copies when upscaling is not allowed, copies whose method cannot serve this
    // request, and grey copies when a colour result is wanted.
    if ((stored.upscaled && !allowUpscale) ||
        !isResizeMethodCompatible(stored.resizeMethod, method) ||
        (colorSpace != ColorSpace::NONE && colorSpace != ColorSpace::GRAY &&
         stored.colorSpace == ColorSpace::GRAY)) {
      continue;
    }
    // An exact size and space match is returned as is, even without the full-image method check.
    if (_hasSize(stored.image, width, height) && stored.colorSpace == colorSpace) {
      return stored.image;
    }
    auto const cols = static_cast<unsigned>(stored.image.cols);
    auto const rows = static_cast<unsigned>(stored.image.rows);
    // A source must be at least the target size, not upscaled, and in the same aspect class. For
    // example, a 400-row, 600-column copy has class 0 and can serve 200 rows by 300 columns (class
    // 0) but not 300 by 200 (class 1).
    bool const candidate = !stored.upscaled && cols >= width && rows >= height &&
                           _aspectClass(rows, cols) == _aspectClass(height, width);
    // Prefers a copy smaller than the current choice in either side.
    if (candidate && (chosen == nullptr || stored.image.cols < chosen->image.cols ||
                      stored.image.rows < chosen->image.rows)) {
      chosen = &stored;
    }
  }

  if (chosen != nullptr) {
    // Copy the header and the space: storing new copies may move the vector.
    cv::Mat const sourceImage = chosen->image;
    ColorSpace const sourceSpace = chosen->colorSpace;
    resizeAndConvert(sourceImage, width, height, method, ResizeSource::BEST_STORED_COPY,
                     sourceSpace, colorSpace);
  } else {
    // No usable stored copy, so the full image is resized.
    resizeAndConvert(image_, width, height, method, ResizeSource::FULL_IMAGE, colorSpace_,
                     colorSpace);
  }
  if (resizedImages_.empty()) {
    throw std::runtime_error(std::string(texts::kNoSuitableImage));
  }
  // When a conversion was made, the last entry is the converted copy.
  return resizedImages_.back().image;
}

cv::Mat ImageWrapper::getImageByMaxDimension(unsigned maxDimension, ResizeMethod method,
                                             ResizeSource source, ColorSpace colorSpace,
                                             bool allowUpscale) {
  auto const cols = static_cast<float>(image_.cols);
  auto const rows = static_cast<float>(image_.rows);
  auto const n = static_cast<float>(maxDimension);
  unsigned width = maxDimension;
  unsigned height = maxDimension;
  // Scales the longer side to maxDimension with truncation: 4000 columns by 3000 rows at 1000
  // gives 1000 by 750. A square image takes the else branch and gets maxDimension on both sides.
  if (cols > rows) {
    height = static_cast<unsigned>(rows / (cols / n));
  } else {
    width = static_cast<unsigned>(cols / (rows / n));
  }
  // A thin image can truncate a side to 0: 1000 columns by 3 rows at 100 gives height 0 and
  // throws.
  if (width == 0 || height == 0) {
    throw AlgorithmsException(IMAGE_TOO_SMALL_FOR_PLUGIN,
                              texts::imageTooSmall(image_.cols, image_.rows));
  }
  return getImage(width, height, method, source, colorSpace, allowUpscale);
}

cv::Mat ImageWrapper::getImageByMinDimension(unsigned minDimension, ResizeMethod method,
                                             ResizeSource source, ColorSpace colorSpace,
                                             bool allowUpscale) {
  auto const cols = static_cast<float>(image_.cols);
  auto const rows = static_cast<float>(image_.rows);
  auto const n = static_cast<float>(minDimension);
  unsigned width = minDimension;
  unsigned height = minDimension;
  // Sets the shorter side to minDimension and scales the longer one: 4000 columns by 3000 rows at
  // 600 gives width 800 and height 600.
  if (cols >= rows) {
    width = static_cast<unsigned>(cols / (rows / n));
  } else {
    height = static_cast<unsigned>(rows / (cols / n));
  }
  return getImage(width, height, method, source, colorSpace, allowUpscale);
}

double ImageWrapper::getOriginalAspectRatio() const {
  // Columns over rows; isPanorama and isVerticalPanorama compare this ratio against their bounds.
  return static_cast<double>(image_.cols) / static_cast<double>(image_.rows);
}

bool ImageWrapper::isPanorama() const { return getOriginalAspectRatio() >= 2.5; }

bool ImageWrapper::isVerticalPanorama() const { return getOriginalAspectRatio() <= 0.4; }

void ImageWrapper::addImageRegion(RegionPointer const& region) { regions_.push_back(region); }

void ImageWrapper::addImageRegions(std::vector<RegionPointer> const& regions) {
  regions_.insert(regions_.end(), regions.begin(), regions.end());
}

// Post-increment: the first call returns 10001, and each call after that returns one more.
int ImageWrapper::getNextGlobalIndex() { return nextGlobalIndex_++; }

std::vector<ImageWrapper::RegionPointer> ImageWrapper::getImageRegions(
    std::string const& segmenter) const {
  std::vector<RegionPointer> result;
  for (RegionPointer const& region : regions_) {
    // Null region pointers are skipped.
    if (region && region->getSegmenter() == segmenter) {
      result.push_back(region);
    }
  }
  return result;
}

// Returns a copy of the pointer list; the regions themselves are shared.
std::vector<ImageWrapper::RegionPointer> ImageWrapper::getImageRegions() const { return regions_; }

FaceFit const* ImageWrapper::findFaceFit(std::string const& model,
                                         cv::RotatedRect const& from) const {
  for (FaceFit const& fit : faceFits_) {
    // Exact float equality on centre, size and angle: a rectangle matches only if built from
    // identical values.
    if (fit.model == model && fit.from.center == from.center && fit.from.size == from.size &&
        fit.from.angle == from.angle) {
      return &fit;
    }
  }
  return nullptr;
}

FaceFit const& ImageWrapper::keepFaceFit(FaceFit fit) {
  // Stores the fit so that findFaceFit finds it later for the same model and rectangle.
  return faceFits_.emplace_back(std::move(fit));
}

void ImageWrapper::leaveOutFace(LeftOutFace face) { leftOutFaces_.push_back(std::move(face)); }

}  // namespace qor::algorithms::misc

/*
 * Provides size and orientation helpers for raw readers. They decide whether a preview can stand
 * in for the full image and whether a preview is stored turned relative to the image. They also
 * apply or undo an EXIF orientation on an OpenCV matrix and choose the crop of a developed image.
 * Orientations follow EXIF numbering: 1 to 4 keep the axes and 5 to 8 swap them. Sizes are (width,
 * height) pairs, and isPreviewFullSize and calculateCropping share the near-size test in _isNear.
 */
#include "qor/raw/Utils.hpp"

#include <cmath>
#include <limits>

#include <opencv2/core.hpp>

namespace qor::raw {

// Orientations 5 to 8 transpose the image, so width and height trade places.
bool isSwappedXY(ImageOrientation orientation) {
  const auto value = static_cast<std::uint32_t>(orientation);
  return value >= 5 && value <= 8;
}

namespace utils {
namespace {

// Differences of less than 350 pixels and 5 % count as the same size: raw
// converters trim a few border pixels of the sensor area from their previews.
bool _isNear(std::uint32_t preview, std::uint32_t full) {
  // The difference is computed unsigned, then read as signed. A preview larger than the full side
  // therefore gives a negative difference and passes both tests. Example: 6000 against 6016 gives
  // 16 <= 349 and 16/6016 < 5 %, so it is near.
  const auto difference = static_cast<std::int32_t>(full - preview);
  return difference <= 349 && static_cast<float>(difference) / static_cast<float>(full) < 0.05f;
}

// An absent size, or one with a zero side, cannot take part in cropping.
bool _usable(const std::optional<ImageSize>& size) {
  return size && size->first != 0 && size->second != 0;
}

bool _fits(ImageSize inner, ImageSize outer) {
  return outer.first >= inner.first && outer.second >= inner.second;
}

std::uint32_t _roundHalfUp(float value) {
  return static_cast<std::uint32_t>(std::floor(value + 0.5f));
}

// The largest part of `frame` with the aspect ratio of `preview`.
ImageSize _fitAspect(ImageSize preview, ImageSize frame) {
  // Width/height ratios are compared. Preview 3:2 (1.5) in frame 4000x2000 (2.0) keeps the frame
  // height and gives 3000x2000. In frame 4000x3000 (1.33) it keeps the width and gives 4000x2667.
  const float previewRatio = static_cast<float>(preview.first) / static_cast<float>(preview.second);
  const float frameRatio = static_cast<float>(frame.first) / static_cast<float>(frame.second);
  if (previewRatio <= frameRatio) {
    return {_roundHalfUp(previewRatio * static_cast<float>(frame.second)), frame.second};
  }
  return {frame.first, _roundHalfUp(static_cast<float>(frame.first) / previewRatio)};
}

}  // namespace

bool usePreview(bool allowPreview, std::uint32_t minPreviewPixels,
                const std::function<ImageSize()>& previewSize,
                const std::function<bool()>& isFullSize) {
  if (!allowPreview) return false;
  // With a pixel threshold, the preview's area alone decides and isFullSize is never called. With
  // 0, the full-size test decides.
  if (minPreviewPixels != 0) {
    const ImageSize size = previewSize();
    return static_cast<std::uint32_t>(size.first * size.second) >= minPreviewPixels;
  }
  return isFullSize();
}

bool isPreviewFullSize(ImageSize previewSize, ImageSize fullSize,
                       std::optional<ImageSize> exactSize) {
  if (previewSize.first == 0 || previewSize.second == 0) return false;
  // Matching the exact size on just one side is enough.
  if (exactSize &&
      (previewSize.first == exactSize->first || previewSize.second == exactSize->second))
    return true;
  // Otherwise, either side lying near the full image's side counts.
  return _isNear(previewSize.first, fullSize.first) || _isNear(previewSize.second, fullSize.second);
}

bool _isPreviewProbablyFullSize(ImageSize previewSize, ImageSize fullSize) {
  return isPreviewFullSize(previewSize, fullSize, std::nullopt);
}

bool isRotatedPreview(std::uint32_t previewWidth, std::uint32_t previewHeight,
                      std::uint32_t imageWidth, std::uint32_t imageHeight,
                      ImageOrientation orientation) {
  const auto value = static_cast<std::uint32_t>(orientation);
  // Orientations 1 to 4 never swap axes, so the preview cannot be turned.
  if (value >= 1 && value <= 4) return false;
  // Each ratio minus one is negative for portrait and positive for landscape. A square image or
  // preview returns false. The negated comparison also returns false when a zero height produces
  // NaN.
  const float imageRatio = static_cast<float>(imageWidth) / static_cast<float>(imageHeight) - 1.0f;
  const float previewRatio =
      static_cast<float>(previewWidth) / static_cast<float>(previewHeight) - 1.0f;
  constexpr float epsilon = std::numeric_limits<float>::epsilon();
  if (!(std::fabs(imageRatio) >= epsilon) || !(std::fabs(previewRatio) >= epsilon)) return false;
  // The preview is turned when exactly one of the two is portrait. Image 6000x4000 with preview
  // 160x240 under orientation 6 returns true.
  return (imageRatio < 0.0f) != (previewRatio < 0.0f);
}

void applyImageOrientation(cv::Mat& image, ImageOrientation orientation,
                           const std::function<bool()>& mayTranspose) {
  const auto value = static_cast<std::uint32_t>(orientation);
  switch (value) {
    case 2:
      // flipCode 1 mirrors horizontally, -1 flips both axes (a 180° turn), and 0 mirrors
      // vertically.
      cv::flip(image, image, 1);
      return;
    case 3:
      cv::flip(image, image, -1);
      return;
    case 4:
      cv::flip(image, image, 0);
      return;
    case 5:
    case 6:
    case 7:
    case 8:
      break;
    default:
      return;
  }
  // Only the axis-swapping orientations consult mayTranspose; the flips above always apply.
  if (!mayTranspose()) return;
  cv::Mat turned;
  // A transpose alone gives orientation 5. Adding a horizontal flip turns the image 90° clockwise
  // (6), both flips give 7, and a vertical flip turns it counter-clockwise (8).
  cv::transpose(image, turned);
  if (value == 6) cv::flip(turned, turned, 1);
  if (value == 7) cv::flip(turned, turned, -1);
  if (value == 8) cv::flip(turned, turned, 0);
  image = turned;
}

// Flips, the 180° turn and the two transpositions undo themselves, while the two quarter turns
// swap. Value 1 and unknown values give normal.
ImageOrientation revertImageOrientation(ImageOrientation orientation) {
  switch (static_cast<std::uint32_t>(orientation)) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
      return orientation;
    case 6:
      return ImageOrientation::rotate90CounterClockwise;
    case 8:
      return ImageOrientation::rotate90Clockwise;
    default:
      return ImageOrientation::normal;
  }
}

ImageSize calculateCropping(ImageSize size, std::optional<ImageSize> cameraCrop,
                            std::optional<ImageSize> previewSize) {
  // A preview that is missing, has a zero side, or exceeds the image on either side is ignored.
  const bool previewUsable = _usable(previewSize) && _fits(*previewSize, size);
  if (_usable(cameraCrop)) {
    const ImageSize crop = *cameraCrop;
    const bool cropFits = _fits(crop, size);
    // Without a usable preview, the camera crop is used only if it fits inside the image.
    if (!previewUsable) return cropFits ? crop : size;
    if (cropFits) {
      // A crop sharing a side with the preview is replaced by the preview size itself.
      if (crop.first == previewSize->first || crop.second == previewSize->second)
        return *previewSize;
      return _fitAspect(*previewSize, crop);
    }
  } else if (!previewUsable) {
    return size;
  }
  // Reached with a usable preview when there is no usable crop or the crop does not fit the image.
  const ImageSize preview = *previewSize;
  // A preview near the full size on either side is used unchanged. 5984x3366 in 6000x4000 is near
  // by width, so 5984x3366 is returned.
  if (_isNear(preview.first, size.first) || _isNear(preview.second, size.second)) return preview;
  return _fitAspect(preview, size);
}

}  // namespace utils
}  // namespace qor::raw

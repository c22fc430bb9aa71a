#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "qor/raw/Export.hpp"
#include "qor/raw/ImageOrientation.hpp"
#include "qor/raw/StatusResult.hpp"

namespace cv {
class Mat;
}

// Helpers shared by the readers: when a preview is good enough, which part of
// the image to develop and how an orientation is applied. None of them fails
// or keeps state.
namespace qor::raw::utils {

// False without asking anything when `allowPreview` is false. With
// `minPreviewPixels` non-zero: whether width x height of `previewSize()`
// (32-bit product) reaches it. Otherwise: `isFullSize()`.
QOR_RAW_API bool usePreview(bool allowPreview, std::uint32_t minPreviewPixels,
                            const std::function<ImageSize()>& previewSize,
                            const std::function<bool()>& isFullSize);

// A preview dimension p is near the full dimension f when f - p (signed) is
// below 350 pixels and below 5 % of f; a larger preview is therefore near.
// The preview is full size when neither of its sides is 0 and it matches
// `exactSize` in one dimension, or its widths or its heights are near.
QOR_RAW_API bool isPreviewFullSize(ImageSize previewSize, ImageSize fullSize,
                                   std::optional<ImageSize> exactSize);

// isPreviewFullSize without an exact size.
QOR_RAW_API bool _isPreviewProbablyFullSize(ImageSize previewSize, ImageSize fullSize);

// Whether a preview is already turned relative to the image: never for
// orientations 1 to 4 nor for a square image or preview; otherwise when one
// of the two is landscape and the other portrait.
QOR_RAW_API bool isRotatedPreview(std::uint32_t previewWidth, std::uint32_t previewHeight,
                                  std::uint32_t imageWidth, std::uint32_t imageHeight,
                                  ImageOrientation orientation);

// Turns `image` in place from stored to display orientation. For 5 to 8
// `mayTranspose` is asked first and the image stays as it is when it says no.
QOR_RAW_API void applyImageOrientation(
    cv::Mat& image, ImageOrientation orientation,
    const std::function<bool()>& mayTranspose = [] { return true; });

// The orientation that undoes `orientation` (6 and 8 exchange, 1 for values
// outside 2 to 8).
QOR_RAW_API ImageOrientation revertImageOrientation(ImageOrientation orientation);

// The part of an image of `size` to develop: the camera crop where it is
// usable, adapted to the aspect ratio of the embedded preview, centred.
QOR_RAW_API ImageSize calculateCropping(ImageSize size, std::optional<ImageSize> cameraCrop,
                                        std::optional<ImageSize> previewSize);

}  // namespace qor::raw::utils

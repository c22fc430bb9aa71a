/*
 * Collects the image wrapper's error messages as compile-time string views, plus two builders that
 * put sizes into a message. The constants are wrapped in std::string where an exception is thrown.
 */
#pragma once

// Every text the image wrapper and its resizing functions say, in one place.
// A text with values inside is a function that returns the whole text.

#include <string>
#include <string_view>

namespace qor::algorithms::misc::texts {

// clang-format off

inline constexpr std::string_view kInputImageEmpty       = "ImageWrapper::ImageWrapper: Input image is empty!";
// Thrown by the constructor for any type besides CV_8UC1 and CV_8UC3.
inline constexpr std::string_view kUnsupportedImageType  = "ImageWrapper: Unsupported image type!";
// Thrown when the image is smaller than a requested minimum side or target size.
inline constexpr std::string_view kImageTooSmall         = "ImageWrapper: Image is too small.";
// Thrown when getImage finds the cache empty after resizing the full image.
inline constexpr std::string_view kCouldNotResizeConvert = "ImageWrapper::getImage: Could not resize and convert image!";
inline constexpr std::string_view kNoSuitableImage       = "ImageWrapper::getImage: Could not find any suitable image!";
inline constexpr std::string_view kCouldNotResize        = "ImageWrapper::resizeAndConvert: Could not resize image!";
// Thrown when the colour conversion of a freshly resized copy gives an empty image.
inline constexpr std::string_view kCouldNotConvert       = "ImageWrapper::resizeAndConvert: Could not convert image to target color space!";
// This and the next four are thrown by convertColorSpace, in the order its checks run.
inline constexpr std::string_view kDestinationSpaceNone  = "ImageWrapper: Destination color space must be specified!";
inline constexpr std::string_view kSpacesNotDifferent    = "ImageWrapper: Color spaces must be different!";
inline constexpr std::string_view kSourceSpaceNone       = "ImageWrapper: Source color space must be specified!";
inline constexpr std::string_view kUnsupportedSource     = "ImageWrapper: Unsupported source color space!";
inline constexpr std::string_view kUnsupportedDest       = "ImageWrapper: Unsupported destination color space!";
inline constexpr std::string_view kMethodNotImplemented  = "ImageWrapper::resize(): Resize method not implemented!";
inline constexpr std::string_view kScaleFactorNotPositive = "resizeHQ: Scale factor must be > 0!";
inline constexpr std::string_view kTargetSizeNotPositive  = "resizeHQ: Target size must be > 0!";

// clang-format on

inline std::string imageTooSmall(int columns, int rows) {
  // Used when a side truncates to 0 in getImageByMaxDimension; the sizes are written with spaces
  // around the x.
  return "ImageWrapper: Image is too small (" + std::to_string(columns) + " x " +
         std::to_string(rows) + ").";
}
inline std::string unableToResize(int columns, int rows, int targetColumns, int targetRows) {
  // For example, unableToResize(640, 480, 0, 10) gives "ImageWrapper::resize(): Unable to resize
  // image from (640x480) to (0x10)!".
  return "ImageWrapper::resize(): Unable to resize image from (" + std::to_string(columns) + "x" +
         std::to_string(rows) + ") to (" + std::to_string(targetColumns) + "x" +
         std::to_string(targetRows) + ")!";
}

}  // namespace qor::algorithms::misc::texts

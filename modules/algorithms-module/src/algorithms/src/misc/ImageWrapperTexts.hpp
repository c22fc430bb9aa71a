#pragma once

// Every text the image wrapper and its resizing functions say, in one place.

namespace qor::algorithms::misc::texts {

// clang-format off

inline constexpr char const* kInputImageEmpty       = "ImageWrapper::ImageWrapper: Input image is empty!";
inline constexpr char const* kUnsupportedImageType  = "ImageWrapper: Unsupported image type!";
inline constexpr char const* kImageTooSmall         = "ImageWrapper: Image is too small.";
inline constexpr char const* kImageTooSmallPrefix   = "ImageWrapper: Image is too small (";
inline constexpr char const* kCouldNotResizeConvert = "ImageWrapper::getImage: Could not resize and convert image!";
inline constexpr char const* kNoSuitableImage       = "ImageWrapper::getImage: Could not find any suitable image!";
inline constexpr char const* kCouldNotResize        = "ImageWrapper::resizeAndConvert: Could not resize image!";
inline constexpr char const* kCouldNotConvert       = "ImageWrapper::resizeAndConvert: Could not convert image to target color space!";
inline constexpr char const* kDestinationSpaceNone  = "ImageWrapper: Destination color space must be specified!";
inline constexpr char const* kSpacesNotDifferent    = "ImageWrapper: Color spaces must be different!";
inline constexpr char const* kSourceSpaceNone       = "ImageWrapper: Source color space must be specified!";
inline constexpr char const* kUnsupportedSource     = "ImageWrapper: Unsupported source color space!";
inline constexpr char const* kUnsupportedDest       = "ImageWrapper: Unsupported destination color space!";
inline constexpr char const* kMethodNotImplemented  = "ImageWrapper::resize(): Resize method not implemented!";
inline constexpr char const* kUnableToResizePrefix  = "ImageWrapper::resize(): Unable to resize image from (";
inline constexpr char const* kScaleFactorNotPositive = "resizeHQ: Scale factor must be > 0!";
inline constexpr char const* kTargetSizeNotPositive  = "resizeHQ: Target size must be > 0!";

// clang-format on

}  // namespace qor::algorithms::misc::texts

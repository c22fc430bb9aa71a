#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include <opencv2/core.hpp>

#include "qor/raw/StatusResult.hpp"

// JPEG coding and file writing shared by the readers.
namespace qor::raw::detail {

// OpenCV's own default JPEG quality.
constexpr int kDefaultJpegQuality = -1;

// JPEG bytes of `image`; empty when OpenCV cannot encode it. `quality` is a
// percentage, or kDefaultJpegQuality.
Bytes encodeJpeg(const cv::Mat& image, int quality = kDefaultJpegQuality);

// A quality of 0 to 1 as the percentage OpenCV takes: quality x 100 truncated,
// 0 below 1 and 100 above 100.
int jpegQualityPercent(float quality);

// Decodes an encoded image into 8-bit BGR, ignoring any orientation it
// carries; empty when it cannot be decoded or declares more than
// kMaxImagePixels.
cv::Mat decodeColor(const Bytes& bytes);

// Brings the longer side L of `image` down to maxPixelSize when maxPixelSize
// is not 0 and smaller than L: (trunc(w / L x max), trunc(h / L x max)) in
// single precision, bilinear.
void scaleLongerSideDown(cv::Mat& image, std::uint32_t maxPixelSize);

// Resizes to exactly width x height (bilinear) when both are non-zero and
// differ from the image's size.
void resizeExactly(cv::Mat& image, std::uint32_t width, std::uint32_t height);

// Writes `bytes` to `path`, creating or truncating it; false when the file
// cannot be opened, written or closed.
bool writeBytes(const std::string& path, const Bytes& bytes);

// Writes a development's bytes to `path`: the development's own failure when
// it failed, writeError with `writeErrorText` when the file cannot be written,
// success otherwise.
StatusResult writeDeveloped(const std::pair<StatusResult, Bytes>& developed,
                            const std::string& path, const char* writeErrorText);

}  // namespace qor::raw::detail

/*
 * Gives the readers their image plumbing: decoding to BGR, scaling, JPEG encoding and writing the
 * result to disk. decodeColor sizes the image from its header before OpenCV decodes it, so an
 * oversized or unrecognised image is refused before any pixel memory is allocated. writeDeveloped
 * joins a development's StatusResult with writeBytes.
 */
#include "Codec.hpp"

#include <algorithm>
#include <fstream>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/raw/ImageLimits.hpp"

namespace qor::raw::detail {

Bytes encodeJpeg(const cv::Mat& image, int quality) {
  Bytes bytes;
  if (image.empty()) return bytes;
  std::vector<int> parameters;
  // With the default quality, no parameters are passed, so OpenCV applies its own default.
  if (quality != kDefaultJpegQuality) parameters = {cv::IMWRITE_JPEG_QUALITY, quality};
  // A failed encode may leave partial output in the buffer, so it is cleared.
  if (!cv::imencode(".jpg", image, bytes, parameters)) bytes.clear();
  return bytes;
}

int jpegQualityPercent(float quality) {
  const float percent = quality * 100.0f;
  if (!(percent >= 1.0f)) return 0;  // also NaN
  if (percent > 100.0f) return 100;
  // Truncates, e.g. 0.855 gives 85.5 and then 85.
  return static_cast<int>(percent);
}

cv::Mat decodeColor(const Bytes& bytes) {
  if (bytes.empty()) return {};
  const auto size = declaredImageSize(bytes.data(), bytes.size());
  // A header whose size cannot be read is refused too, even when OpenCV could decode it.
  if (!size || !isWithinPixelLimit(*size)) return {};
  return cv::imdecode(bytes, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
}

void scaleLongerSideDown(cv::Mat& image, std::uint32_t maxPixelSize) {
  const auto longer = static_cast<std::uint32_t>(std::max(image.cols, image.rows));
  if (maxPixelSize == 0 || maxPixelSize >= longer) return;
  const float l = static_cast<float>(longer);
  const float m = static_cast<float>(maxPixelSize);
  // For example, 4000 x 3000 with maxPixelSize 1000 gives L = 4000, width 1000 and height 750.
  const int width = static_cast<int>(static_cast<float>(image.cols) / l * m);
  const int height = static_cast<int>(static_cast<float>(image.rows) / l * m);
  cv::Mat scaled;
  // The floor of 1 keeps a thin image from collapsing: 4000 x 2 scaled to 1000 gives a height of
  // 0.5, truncated to 0, raised to 1.
  cv::resize(image, scaled, cv::Size(std::max(width, 1), std::max(height, 1)), 0, 0,
             cv::INTER_LINEAR);
  image = scaled;
}

void resizeExactly(cv::Mat& image, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return;
  if (static_cast<std::uint32_t>(image.cols) == width &&
      static_cast<std::uint32_t>(image.rows) == height)
    return;
  cv::Mat resized;
  cv::resize(image, resized, cv::Size(static_cast<int>(width), static_cast<int>(height)), 0, 0,
             cv::INTER_LINEAR);
  image = resized;
}

bool writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, and the stream is checked afterwards, so a failed flush also
  // returns false.
  out.close();
  return static_cast<bool>(out);
}

StatusResult writeDeveloped(const std::pair<StatusResult, Bytes>& developed,
                            const std::string& path, const char* writeErrorText) {
  if (!developed.first.ok()) return developed.first;
  if (!writeBytes(path, developed.second)) {
    return StatusResult(error_handling::RawModuleStatusCodes::writeError, writeErrorText);
  }
  return StatusResult(error_handling::RawModuleStatusCodes::success, {});
}

}  // namespace qor::raw::detail

#pragma once

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "TestFiles.hpp"
#include "qor/raw/Raw.hpp"

namespace qor::raw::testing {

inline cv::Mat decode(const std::vector<unsigned char>& bytes) {
  if (bytes.empty()) return {};
  return cv::imdecode(bytes, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
}

inline ImageSize sizeOf(const cv::Mat& image) {
  return {static_cast<std::uint32_t>(image.cols), static_cast<std::uint32_t>(image.rows)};
}

// Which quarter of the image is the red one the test images carry: 0 top
// left, 1 top right, 2 bottom left, 3 bottom right; -1 when none is clearly red.
inline int redQuarter(const cv::Mat& image) {
  const int w = image.cols / 2;
  const int h = image.rows / 2;
  for (int q = 0; q < 4; ++q) {
    const cv::Rect inner((q % 2) * w + w / 4, (q / 2) * h + h / 4, w / 2, h / 2);
    const cv::Scalar mean = cv::mean(image(inner));
    if (mean[2] > 150 && mean[0] < 90 && mean[1] < 90) return q;
  }
  return -1;
}

// Success when `status` carries exactly `code` and `message`; otherwise a
// failure that shows what it carries.
inline ::testing::AssertionResult failedWith(const StatusResult& status, RawModuleStatusCodes code,
                                             const std::string& message) {
  if (status.code == code && status.message == message) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "status " << static_cast<int>(status.code) << " \"" << status.message << "\", expected "
         << static_cast<int>(code) << " \"" << message << "\"";
}

// The DNG fixture turned clockwise (orientation 6), written to `path`.
inline std::string writeTurnedDng(const std::string& path) {
  DngOptions turned;
  turned.orientation = 6;
  writeFile(path, dngFile(turned));
  return path;
}

inline std::unique_ptr<RawReader> makeReader(const std::string& path, ProviderMode mode) {
  auto [status, reader] = makeRawReader(path, mode);
  EXPECT_EQ(status.code, RawModuleStatusCodes::success) << status.message;
  return std::move(reader);
}

}  // namespace qor::raw::testing

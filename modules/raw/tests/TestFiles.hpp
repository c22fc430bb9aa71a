#pragma once

#include "qor/testing/Files.hpp"
#include "qor/testing/TempFolder.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

// Fixture files the reader tests write themselves: JPEG and TIFF files with
// an EXIF orientation and thumbnail, and a tiny uncompressed CFA DNG with JPEG
// previews.
namespace qor::raw::testing {

using Bytes = std::vector<unsigned char>;

using qor::testing::TempFolder;

// A colour test image of width x height: a gradient with a red top-left
// quarter, so that turns and mirrors can be told apart.
cv::Mat testImage(int width, int height);

// A JPEG of `image` carrying an EXIF orientation (0 for none) and, when
// `thumbnail` is not empty, that image as the EXIF thumbnail.
Bytes jpegWithExif(const cv::Mat& image, std::uint16_t orientation, const cv::Mat& thumbnail);

// An uncompressed RGB TIFF of `image` with an orientation tag (0 for none)
// and, when `thumbnail` is not empty, a JPEG thumbnail in IFD1 as EXIF places it.
Bytes tiffWithThumbnail(const cv::Mat& image, std::uint16_t orientation, const cv::Mat& thumbnail);

struct DngOptions {
  int width = 256;  // raw image, stored orientation
  int height = 192;
  std::uint16_t orientation = 1;
  std::vector<cv::Size> jpegPreviews = {{64, 48}, {128, 96}};  // in this order
  bool uncompressedPreview = false;  // an extra RGB preview that must be ignored
  bool dngVersion = true;
  // DefaultCropOrigin, DefaultCropSize and DefaultScale of the raw image;
  // left out when the crop size is empty.
  cv::Point cropOrigin{0, 0};
  cv::Size cropSize{0, 0};
  std::pair<int, int> scale{1, 1};
  // False: the raw image's pixels are left out, so that a file whose header
  // declares a huge image stays small.
  bool rawPixels = true;
};

// A little-endian DNG: IFD0 holds the first JPEG preview, its sub-IFDs the raw
// CFA image (16-bit RGGB) and the other previews.
Bytes dngFile(const DngOptions& options);

using qor::testing::writeFile;
Bytes readFile(const std::string& path);

}  // namespace qor::raw::testing

#pragma once

// The folder of Debian's OpenCV sample photos (package opencv-doc), which the
// real-photo tests register when they run; the build reads none. And the
// edits a photo library holds of a photo beside it, made the same way by the
// tool that measures the colour limits (on these photos and more) and by the
// tests.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#ifndef QOR_SAMPLE_PHOTOS
#error "QOR_SAMPLE_PHOTOS must name the folder of the sample photos"
#endif

namespace qor::sample_photos {

inline std::filesystem::path const kFolder = QOR_SAMPLE_PHOTOS;

// What a library holds of a photo besides the photo itself.
enum class Edit {
  ByteCopy,    // the same bytes in another file
  Reencoded,   // decoded and written again as JPEG of quality 50
  Cropped,     // the middle 90 % of each side
  HalfSize,    // half of each side (pixel-area averaging)
  Recoloured,  // every hue turned by 10 degrees
};

inline std::vector<Edit> const kEdits = {Edit::ByteCopy, Edit::Reencoded, Edit::Cropped,
                                         Edit::HalfSize, Edit::Recoloured};

inline char const* editName(Edit edit) {
  switch (edit) {
    case Edit::ByteCopy:
      return "byte copy";
    case Edit::Reencoded:
      return "JPEG quality 50";
    case Edit::Cropped:
      return "90 % crop";
    case Edit::HalfSize:
      return "half size";
    case Edit::Recoloured:
      return "recolour";
  }
  return "?";
}

// An edited copy as the bytes of a file and the file's extension: the byte
// copy keeps `extension`, the re-encoding is a JPEG, the other edits are
// written as PNG so that only the edit changes the picture. Throws
// std::runtime_error when the bytes do not decode.
struct EditedFile {
  std::vector<unsigned char> bytes;
  std::string extension;
};

inline EditedFile edited(std::vector<unsigned char> const& file, std::string const& extension,
                         Edit edit) {
  if (edit == Edit::ByteCopy) return {file, extension};
  cv::Mat const photo = cv::imdecode(file, cv::IMREAD_COLOR);
  if (photo.empty()) throw std::runtime_error("sample photo does not decode");
  cv::Mat result;
  std::vector<int> parameters;
  std::string written = ".png";
  switch (edit) {
    case Edit::ByteCopy:
    case Edit::Reencoded:
      result = photo;
      written = ".jpg";
      parameters = {cv::IMWRITE_JPEG_QUALITY, 50};
      break;
    case Edit::Cropped: {
      int const width = photo.cols * 9 / 10;
      int const height = photo.rows * 9 / 10;
      result = photo(cv::Rect((photo.cols - width) / 2, (photo.rows - height) / 2, width, height));
      break;
    }
    case Edit::HalfSize:
      cv::resize(photo, result, cv::Size(photo.cols / 2, photo.rows / 2), 0, 0, cv::INTER_AREA);
      break;
    case Edit::Recoloured: {
      cv::Mat hsv;
      cv::cvtColor(photo, hsv, cv::COLOR_BGR2HSV);
      // OpenCV's 8-bit hue counts 2 degrees a step, 0 to 179.
      hsv.forEach<cv::Vec3b>([](cv::Vec3b& pixel, int const*) {
        pixel[0] = static_cast<unsigned char>((pixel[0] + 5) % 180);
      });
      cv::cvtColor(hsv, result, cv::COLOR_HSV2BGR);
      break;
    }
  }
  EditedFile out{{}, written};
  if (!cv::imencode(written, result, out.bytes, parameters)) {
    throw std::runtime_error("edited sample photo does not encode");
  }
  return out;
}

}  // namespace qor::sample_photos

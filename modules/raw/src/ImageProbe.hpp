#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "qor/raw/ImageOrientation.hpp"
#include "qor/raw/StatusResult.hpp"

// What the system reader learns from a file's headers without decoding its
// pixels (JPEG, PNG and TIFF; other formats OpenCV reads are decoded once for
// their size): the pixel size, the EXIF orientation and the EXIF thumbnail.
namespace qor::raw::detail {

struct ImageProbe {
  bool opened = false;  // the file can be read and OpenCV has a decoder for it
  bool isDng = false;   // a TIFF file carrying a DNG version
  ImageSize size{0, 0};
  ImageOrientation orientation = ImageOrientation::normal;
  Bytes thumbnail;                // the embedded JPEG thumbnail, empty when there is none
  ImageSize thumbnailSize{0, 0};  // (0, 0) when there is none
  // TIFF files only: where IFD0's orientation value lies and its byte order.
  std::optional<std::uint64_t> tiffOrientationPosition;
  bool tiffLittleEndian = true;
};

// Never throws for a damaged file: what cannot be read stays at its default.
ImageProbe probeImage(const std::string& path);

// Whether the file at `path` is a TIFF file carrying a DNG version; false
// when it cannot be read.
bool isDngFile(const std::string& path);

// Decodes the file into 8-bit BGR in stored orientation; empty when it
// cannot be decoded. OpenCV's TIFF decoder applies the TIFF orientation on
// some of its paths and not on others, so a TIFF file is decoded from a copy
// whose orientation says "as stored".
cv::Mat decodeStored(const std::string& path, const ImageProbe& probe);

// The (width, height) from a JPEG's frame header; (0, 0) when not found.
ImageSize jpegSize(const unsigned char* data, std::size_t size);

}  // namespace qor::raw::detail

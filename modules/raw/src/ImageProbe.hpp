#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "qor/independent/RegularFile.hpp"
#include "qor/raw/ImageOrientation.hpp"
#include "qor/raw/StatusResult.hpp"

// What the system reader learns from a file's headers without decoding its
// pixels: the pixel size (declaredImageSize), the EXIF orientation and the
// EXIF thumbnail (JPEG and TIFF).
namespace qor::raw::detail {

struct ImageProbe {
  // The file is open, OpenCV has a decoder for it and its size is within
  // kMaxImagePixels.
  bool opened = false;
  bool isDng = false;  // a TIFF file carrying a DNG version
  ImageSize size{0, 0};
  ImageOrientation orientation = ImageOrientation::normal;
  Bytes thumbnail;                // the embedded JPEG thumbnail, empty when there is none
  ImageSize thumbnailSize{0, 0};  // (0, 0) when there is none
  // TIFF files only: where IFD0's orientation value lies and its byte order.
  std::optional<std::uint64_t> tiffOrientationPosition;
  bool tiffLittleEndian = true;
};

// Never throws for a damaged file: what cannot be read stays at its default.
ImageProbe probeImage(const independent::RegularFile& file);

// Whether `file` is a TIFF file carrying a DNG version; false when it cannot
// be read.
bool isDngFile(const independent::RegularFile& file);

// Decodes the file of a probe that opened into 8-bit BGR in stored
// orientation; empty when it cannot be decoded. OpenCV's TIFF decoder applies
// the TIFF orientation on some of its paths and not on others, so a TIFF file
// is decoded from a copy whose orientation says "as stored" (at most
// kMaxEncodedBytes of file).
cv::Mat decodeStored(const independent::RegularFile& file, const ImageProbe& probe);

}  // namespace qor::raw::detail

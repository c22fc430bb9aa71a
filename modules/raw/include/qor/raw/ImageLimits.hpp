#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "qor/raw/Export.hpp"
#include "qor/raw/StatusResult.hpp"

// The one limit on how large an image this process decodes, and the reading
// of encoded images' headers that applies it before any decoder allocates.
//
// OpenCV has a limit of its own (OPENCV_IO_MAX_IMAGE_PIXELS, default 2^30
// pixels), but it reads that variable once, while its library is loaded, so
// no setting made from inside the running process reaches it.
namespace qor::raw {

// The most pixels (width x height) an image may declare: 200 megapixels, more
// than any camera sensor delivers in one frame. An 8-bit three-channel image
// of this size takes 600 MB.
inline constexpr std::uint64_t kMaxImagePixels = 200'000'000;

// The most bytes of one encoded image held in memory at once, for a file read
// whole or a download: 256 MiB.
inline constexpr std::uint64_t kMaxEncodedBytes = 256ull << 20;

// Whether an image of `size` may be decoded.
inline bool isWithinPixelLimit(ImageSize size) {
  return static_cast<std::uint64_t>(size.first) * size.second <= kMaxImagePixels;
}

// The (width, height) that the header of an encoded image declares, for every
// format OpenCV's imgcodecs decodes by itself: BMP, Radiance HDR, JPEG, WebP,
// Sun raster, PBM/PGM/PPM, PAM, PFM, TIFF (the first directory), PNG,
// JPEG 2000 (JP2 and raw codestreams) and OpenEXR (the data window).
// Dimensions beyond 32 bits read as 2^32 - 1. Empty when the data is in none
// of these formats or its header is cut short or broken, and when OpenCV would
// give the data to a decoder of another library (DICOM, GDAL's formats): data
// without a declared size must not be decoded. Never throws.
QOR_RAW_API std::optional<ImageSize> declaredImageSize(const unsigned char* data, std::size_t size);

}  // namespace qor::raw

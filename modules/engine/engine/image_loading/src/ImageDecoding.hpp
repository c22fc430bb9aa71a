#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "qor/independent/RegularFile.hpp"
#include "qor/tessiv/engine/ImageProperties.hpp"

namespace qor::algorithms::segmentation {
class ImageRegion;
}

// The steps of image loading shared between its source files. Nothing here
// keeps state; every function may run on several threads at once.
namespace qor::tessiv::engine::image_handler::detail {

using Region = std::shared_ptr<algorithms::segmentation::ImageRegion>;
using Bytes = std::vector<unsigned char>;

// The text without leading and trailing white space.
std::string _trim(std::string const& text);

// The local path a file URI names. Throws 103 "Could not open image file"
// with the URI when it names none (a "%" followed by a non-hexadecimal
// digit, another scheme): such a photo cannot be opened, which is not a
// decoding failure.
std::string _localPathOf(std::string const& uri);

// The local file at `path`, open for reading; only regular files are opened,
// and never by waiting (a FIFO under a photo's name is refused at once).
// Throws 103: "Could not open image file" when nothing can be opened there,
// "Could not read image" for a folder, FIFO, socket or device.
independent::RegularFile _openLocalFile(std::string const& path);

// The whole file, at most as many bytes as a download may have
// (FetchLimits::maxBytes). Throws 103 as _openLocalFile does, and "Could not
// read image" for a larger file or a failed read.
Bytes _loadIntraResource(std::string const& path);

// Decodes `bytes` (or, when there are none, the file the URI names) with
// OpenCV and applies region, size checks, 8-bit conversion, grayscale and the
// caller's orientation, in that order. `previewOrientation` (1 to 8) is the
// turn a RAW reader already gave the bytes; it is undone when the caller
// brings an orientation of its own. `type` only names the image in texts.
cv::Mat _decodeImageOpencv(std::string const& uri, Bytes const& bytes,
                           std::uint32_t previewOrientation, Region const& region,
                           ImageProperties const& properties, std::uint32_t minImageDimension,
                           std::optional<std::uint32_t> minSquarePixels, std::string const& type);

// A JPEG of three colour components decoded by libjpeg-turbo straight into
// blue-green-red rows of the calling thread's photo buffer
// (_threadPhotoBuffer): the pixels cv::imdecode gives with IMREAD_COLOR, and
// with IMREAD_IGNORE_ORIENTATION unless `applyFileOrientation`. An empty
// matrix for everything else (no JPEG, other components, damaged data, an
// EXIF orientation that would turn the image, several APP1 segments), which
// the caller decodes with OpenCV.
cv::Mat _decodeJpegReusingBuffer(Bytes const& bytes, bool applyFileOrientation);

// The calling thread's photo buffer of rows x cols blue-green-red pixels. The
// thread keeps one buffer and hands it out again once no matrix made from it
// is alive and it has that size; otherwise it drops its own (a caller still
// holding the previous photo keeps that one) before it makes the new one, so
// the thread never keeps a buffer larger than the photo it decodes. A buffer
// its thread has not handed out for half a minute is given back
// (releaseIdlePhotoBuffers).
cv::Mat _threadPhotoBuffer(int rows, int cols);

// Drops the calling thread's photo buffer, for a photo decoded elsewhere; a
// photo still made of it keeps its pixels.
void _dropThreadPhotoBuffer();

// What the region check throws: the photo decoded, but the region (a
// client's crop) cannot be cut from it. The decoder wrapping tells it apart
// from a decoding failure by its type.
class RegionRefused : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Refuses, with RegionRefused, a rectangle or face region that
// cannot be cut from a photo of `columns` x `rows` pixels within reason,
// before anything is allocated for the cut: a value that is not finite, a
// picture longer across than the photo's diagonal (by more than a tenth, the
// overreach of corners a little past the edge), a picture lying wholly
// outside the photo, one less than a pixel wide or high, or an image of the
// cut (the picture, the upright rectangle around it and, straightened, the
// turned image of that) beyond the pixel limit. Other regions pass.
void _checkRegionFits(algorithms::segmentation::ImageRegion const& region, int columns, int rows);

// Turns `image` in place by an EXIF orientation value; 0, 1 and values above
// 8 leave it unchanged, as does an empty image.
void _rotateImageByExifOrientation(cv::Mat& image, std::uint32_t orientation);

// Decodes a file that OpenCV does not read (camera RAW, DNG, PSD, TIFF on
// disk, unknown types) through the image-reading library: embedded preview
// first, the developed full image when the preview is missing, too small or
// unreadable. `type` is the lower-cased extension with its dot.
cv::Mat _decodeRawImage(std::string const& type, std::string const& uri, Region const& region,
                        ImageProperties const& properties, std::uint32_t minImageDimension,
                        std::uint32_t minPreviewDimensionRaw, std::uint32_t minPreviewDimensionDng,
                        std::optional<std::uint32_t> minSquarePixels);

// Sets up the image-reading library; false when it refuses the folder.
bool _initializeRawModule(std::string const& colorProfilesPath);

}  // namespace qor::tessiv::engine::image_handler::detail

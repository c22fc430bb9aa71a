#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <opencv2/core/mat.hpp>

namespace qor::tessiv::engine {
class ImageBase;
class RegisteredImage;
class UnregisteredImage;
}  // namespace qor::tessiv::engine

// Loading of photos named by URI into decoded matrices for analysis, and the
// file digest used to filter duplicates.
//
// A "file://" URI is read from disk; any other URI is fetched over http or
// https (see ResourceFetch.hpp for the limits). JPEG, PNG, BMP, WebP and PGM
// (and TIFF when a server announces it by content type) are decoded by
// OpenCV; every other type goes through the image-reading library, which
// first tries the file's embedded preview and develops the full image when
// the preview is missing, too small or unreadable.
//
// A local file is read only when it is a regular file, opened without
// waiting (a FIFO or device under a photo's name is refused at once), and
// read whole only up to the size limit of a download; the file digest reads
// it piece by piece (MD5 of Crypto++). No decoder is handed an image whose
// header declares more than the image-reading library's kMaxImagePixels, and
// no region is cut whose images would hold more: a region (a client's crop)
// with a value that is not finite, longer across than the photo's diagonal
// by more than a tenth, wholly outside the photo, or less than a pixel wide
// or high fails as a bad crop always has (110), before anything is allocated
// for the cut; it is logged and described as a refused crop ("Refused the
// crop of image"), never as a failed decode.
//
// Results are 8-bit matrices, three channels in blue-green-red order, or one
// channel when the image's properties ask for grayscale. Every failure is a
// TessivException: 100 set-up failed or no file URI, 103 cannot be opened or
// fetched, 104 cannot be read, 110 decoding failed, 111 smaller than the
// minimum, 113 embedded preview too small, 116 unsupported image kind or data.
// A URI without "://" raises std::invalid_argument from the URI helpers.
//
// No state is kept between calls but each thread's JPEG buffer: every
// function may run on several threads at once, once initialize() has
// returned. A thread decodes JPEG photos into one buffer it reuses while
// nothing else holds it and the photos keep their size; a thread that has
// decoded no photo for half a minute gives its buffer back (a thread of this
// layer sees to it), so an idle process keeps none.
namespace qor::tessiv::engine::image_handler {

// Sets up the image-reading library with the folder of its colour profiles.
// Call once before the first RAW decode. Throws TessivException 100 when the
// library refuses the folder.
void initialize(std::string const& colorProfilesPath);

// Loads a registered photo from its file URI. The record's orientation,
// grayscale choice and region are ignored: registered photos are always
// analysed whole, upright as the file says. Throws 100 without a file URI;
// the std::runtime_error of a failed fetch set-up passes unchanged.
//
// minImageDimension: both sides must reach it (0 disables the check).
// minPreviewDimensionRaw / minPreviewDimensionDng: an embedded preview whose
// sides are both below it is not used (DNG files use the second value).
// minSquarePixels: when given, a preview is used when it has at least that
// many pixels, and the decoded image must have at least that many.
cv::Mat loadResource(RegisteredImage const& image, std::uint32_t minImageDimension,
                     std::uint32_t minPreviewDimensionRaw, std::uint32_t minPreviewDimensionDng,
                     std::optional<std::uint32_t> minSquarePixels = std::nullopt);

// Loads an unregistered photo: from the bytes it carries when it has any (the
// URI then only chooses the decoder and names the photo), otherwise from its
// URI. Its orientation, grayscale choice and region are applied. Any failure
// of a fetch becomes 103.
cv::Mat loadResource(UnregisteredImage const& image, std::uint32_t minImageDimension,
                     std::uint32_t minPreviewDimensionRaw, std::uint32_t minPreviewDimensionDng,
                     std::optional<std::uint32_t> minSquarePixels = std::nullopt);

// Chooses one of the two overloads above by the dynamic type of the record;
// any other type throws 116.
cv::Mat loadResource(ImageBase const& image, std::uint32_t minImageDimension,
                     std::uint32_t minPreviewDimensionRaw, std::uint32_t minPreviewDimensionDng,
                     std::optional<std::uint32_t> minSquarePixels = std::nullopt);

// Gives back the threads' JPEG buffers that no photo holds and that their
// thread has not handed out for at least `idleFor`; returns how many. May be
// called from any thread.
std::size_t releaseIdlePhotoBuffers(std::chrono::steady_clock::duration idleFor);

// The MD5 digest of the photo's file (read from disk or fetched) as 32
// lower-case hexadecimal digits. Throws 100 without a file URI, 103 when the
// file cannot be read or fetched.
std::string computeFileHash(ImageBase const& image);

}  // namespace qor::tessiv::engine::image_handler

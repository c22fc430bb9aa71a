#pragma once

#include <memory>
#include <string>

#include <libraw/libraw.h>

#include <opencv2/core.hpp>

// LibRaw's developed images, shared by the LibRaw and DNG readers.
namespace qor::raw::detail {

// Owns an image from LibRaw::dcraw_make_mem_image().
using DevelopedImage =
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)>;

// Takes ownership of `image` (may be null).
inline DevelopedImage ownDeveloped(libraw_processed_image_t* image) {
  return DevelopedImage(image, &LibRaw::dcraw_clear_mem);
}

// Throws RawModuleException 100 (`prefix` + "Image too large: ...") when the
// file LibRaw has opened declares more than kMaxImagePixels, in its raw data
// or in its output. LibRaw knows the sizes once the file is open and
// allocates only when it unpacks, so this runs between the two.
void requireWithinPixelLimit(const LibRaw& processor, const std::string& prefix);

// A copy of an 8-bit developed image with 1 or 3 colours: BGR for 3, grey
// for 1. Limited to `area` when that is not empty and ends inside the image.
cv::Mat copyDeveloped(const libraw_processed_image_t& image, const cv::Rect& area = {});

}  // namespace qor::raw::detail

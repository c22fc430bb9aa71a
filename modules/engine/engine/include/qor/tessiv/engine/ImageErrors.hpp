#pragma once

#include <cstdint>

namespace qor::tessiv::engine {

// Why a photo's analysis failed, stored as an integer in error_images.error_code.
// Stored values lie in 0 to 4.
enum ImageErrors : std::uint32_t {
  IMAGE_ERROR_NONE = 0,
  IMAGE_ERROR_NOT_OPENABLE = 1,            // loading failed with status 103
  IMAGE_ERROR_NOT_READABLE = 2,            // loading failed with status 104 or 110
  IMAGE_ERROR_UNSUPPORTED_PIXEL_TYPE = 4,  // stored by earlier releases for status 110
};

}  // namespace qor::tessiv::engine

#pragma once

#include <cstdint>

namespace qor::raw {

// The back end a reader is made with. Values outside 0 to 3 are refused by
// `makeRawReader`.
enum class ProviderMode : std::uint32_t {
  system = 0,       // common image formats through OpenCV; refuses camera raw and DNG files
  libRaw = 1,       // camera raw files through LibRaw; refuses DNG files
  dng = 2,          // DNG files: embedded previews from the file's IFDs, development through LibRaw
  imageMagick = 3,  // Photoshop documents (".psd") through Magick++
};

}  // namespace qor::raw

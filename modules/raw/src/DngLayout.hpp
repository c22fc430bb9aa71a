#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "qor/independent/RegularFile.hpp"
#include "qor/raw/ImageOrientation.hpp"
#include "qor/raw/StatusResult.hpp"

// What the DNG reader takes from a DNG file's TIFF directories.
namespace qor::raw::detail {

struct DngPreview {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<std::uint64_t> offset;     // first strip or tile
  std::optional<std::uint64_t> byteCount;  // of the first strip or tile
};

struct DngLayout {
  bool isDng = false;
  ImageOrientation orientation = ImageOrientation::normal;
  // Default crop in the raw image's active area, and the final size it is
  // scaled to (default crop size times default scale, rounded half up).
  std::uint32_t cropLeft = 0;
  std::uint32_t cropTop = 0;
  std::uint32_t cropWidth = 0;
  std::uint32_t cropHeight = 0;
  ImageSize defaultFinalSize{0, 0};
  // The largest JPEG preview (of equal widths the first listed).
  std::optional<DngPreview> preview;
};

// Walks the file. Throws DngError when it is not open or cannot be read or
// its structure is broken (not a TIFF file included).
DngLayout readDngLayout(const independent::RegularFile& file);

// The stored bytes of the preview: its first strip or tile; empty when the
// directory gives none. Throws DngError when they cannot be read.
Bytes readDngPreviewBytes(const independent::RegularFile& file, const DngPreview& preview);

}  // namespace qor::raw::detail

#pragma once

#include <optional>
#include <string>

#include "TiffStructure.hpp"
#include "qor/raw/StatusResult.hpp"

namespace qor::raw::detail {

// qor::raw::declaredImageSize over any byte source (a file is then read only
// as far as its header reaches). Never throws.
std::optional<ImageSize> declaredImageSize(const ByteSource& source);

// Throws RawModuleException 100, `prefix` + "Image too large: <width> x
// <height> pixels", when an image of `size` exceeds kMaxImagePixels.
void requireWithinPixelLimit(ImageSize size, const std::string& prefix);

}  // namespace qor::raw::detail

/*
 * Draws a 64 x 48 grey image with a red top-left rectangle using Magick++, optionally turns it to
 * CMYK or clears its right half, and writes it as a PSD.
 */
#include "PsdFiles.hpp"

#include <Magick++.h>

namespace qor::raw::testing {

void writePsd(const std::string& path, PsdKind kind) {
  Magick::InitializeMagick(nullptr);
  Magick::Image image(Magick::Geometry(64, 48), Magick::Color("#808080"));
  image.fillColor(Magick::Color("#FF0000"));
  // Rectangle corners are inclusive, so 0..31 by 0..23 covers exactly the top-left quarter.
  image.draw(Magick::DrawableRectangle(0, 0, 31, 23));
  if (kind == PsdKind::cmyk) image.colorSpace(Magick::CMYKColorspace);
  if (kind == PsdKind::transparent) {
    image.alphaChannel(MagickCore::SetAlphaChannel);
    Magick::Image clear(Magick::Geometry(32, 48), Magick::Color("#00000000"));
    clear.alphaChannel(MagickCore::SetAlphaChannel);
    image.composite(clear, 32, 0, MagickCore::CopyCompositeOp);
  }
  image.magick("PSD");
  image.write(path);
}

}  // namespace qor::raw::testing

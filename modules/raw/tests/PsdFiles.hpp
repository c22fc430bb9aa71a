#pragma once

#include <string>

// Photoshop documents for the reader tests, written with Magick++.
namespace qor::raw::testing {

enum class PsdKind { rgb, cmyk, transparent };

// A 64 x 48 document whose top-left quarter is red on a grey background; the
// transparent kind has a fully transparent right half.
void writePsd(const std::string& path, PsdKind kind);

}  // namespace qor::raw::testing

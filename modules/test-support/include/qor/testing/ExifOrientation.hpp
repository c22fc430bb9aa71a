#pragma once

#include <cstddef>
#include <vector>

namespace qor::testing {

// The JPEG with an EXIF block (APP1, a little-endian TIFF whose one directory
// entry is the orientation) inserted after its JFIF segment when it starts
// with one, else right after the start-of-image marker, the way cameras store
// it.
inline std::vector<unsigned char> withExifOrientation(std::vector<unsigned char> jpeg,
                                                      unsigned orientation) {
  auto const value = static_cast<unsigned char>(orientation);
  // clang-format off
  std::vector<unsigned char> const app1 = {
      0xFF, 0xE1, 0x00, 0x22,                          // APP1, length 34
      'E', 'x', 'i', 'f', 0x00, 0x00,                  // EXIF identifier
      'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,    // little-endian TIFF, IFD at 8
      0x01, 0x00,                                      // one entry
      0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,  // 0x0112 orientation, SHORT, 1
      value, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00};                         // no next IFD
  // clang-format on
  std::size_t insertAt = 2;
  if (jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) {
    insertAt = 4 + ((static_cast<std::size_t>(jpeg[4]) << 8) | jpeg[5]);
  }
  jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(insertAt), app1.begin(), app1.end());
  return jpeg;
}

}  // namespace qor::testing

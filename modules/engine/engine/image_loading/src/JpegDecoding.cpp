#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "ImageDecoding.hpp"

// Registration decodes one large photo after another on each worker thread.
// Decoding them with OpenCV allocated a fresh matrix per photo (page faults
// and zeroing of some 72 MB for 24 megapixels) and copied libjpeg's RGB rows
// into it pixel by pixel to swap the channels. Here libjpeg-turbo writes
// blue-green-red rows straight into a buffer the thread keeps; its colour
// conversion is the same as for RGB rows, with the channels in the other
// order, so the pixels are those OpenCV gives. Everything this path does not
// decode the same way as OpenCV (other component counts, an EXIF orientation
// to apply, more than one APP1 segment) is left to OpenCV.

namespace qor::tessiv::engine::image_handler::detail {

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void _errorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

std::uint16_t _read16(unsigned char const* p, bool bigEndian) {
  return bigEndian ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                   : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

std::uint32_t _read32(unsigned char const* p, bool bigEndian) {
  return bigEndian ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                      std::uint32_t{p[2]} << 8 | p[3])
                   : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 |
                      std::uint32_t{p[1]} << 8 | p[0]);
}

// Whether OpenCV would leave the image as stored: no APP1 segment, or one
// EXIF block whose first directory holds no orientation or one that turns
// nothing (1, or a value outside 2 to 8). Anything else (several APP1
// segments, a block that cannot be read to the end) answers false.
bool _keepsStoredOrientation(jpeg_saved_marker_ptr markers) {
  jpeg_saved_marker_ptr app1 = nullptr;
  for (jpeg_saved_marker_ptr m = markers; m != nullptr; m = m->next) {
    if (m->marker != JPEG_APP0 + 1) continue;
    if (app1 != nullptr) return false;
    app1 = m;
  }
  if (app1 == nullptr) return true;
  unsigned char const* data = app1->data;
  std::size_t const size = app1->data_length;
  static constexpr unsigned char kExif[] = {'E', 'x', 'i', 'f', 0, 0};
  if (size < 14 || std::memcmp(data, kExif, sizeof kExif) != 0) return false;
  unsigned char const* tiff = data + 6;
  std::size_t const tiffSize = size - 6;
  bool bigEndian;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    bigEndian = false;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    bigEndian = true;
  } else {
    return false;
  }
  if (_read16(tiff + 2, bigEndian) != 42) return false;
  std::uint32_t const directory = _read32(tiff + 4, bigEndian);
  if (directory > tiffSize || tiffSize - directory < 2) return false;
  std::uint16_t const entries = _read16(tiff + directory, bigEndian);
  if ((tiffSize - directory - 2) / 12 < entries) return false;
  for (std::uint16_t e = 0; e < entries; ++e) {
    unsigned char const* entry = tiff + directory + 2 + 12u * e;
    if (_read16(entry, bigEndian) != 0x0112) continue;
    std::uint16_t const orientation = _read16(entry + 8, bigEndian);
    return _read16(entry + 2, bigEndian) == 3 && (orientation < 2 || orientation > 8);
  }
  return true;
}

// libjpeg's state for one decode, and where its errors jump to.
struct Decompression {
  jpeg_decompress_struct info;
  ErrorManager errors;
};

// The steps of a decode that call libjpeg. A failure jumps back into the
// step that called it, which answers false; no object with a destructor lives
// in them, so the jump skips none.
bool _create(Decompression& d) {
  if (setjmp(d.errors.jump) != 0) return false;
  jpeg_create_decompress(&d.info);
  return true;
}

bool _readHeader(Decompression& d, Bytes const& bytes, bool saveApp1) {
  if (setjmp(d.errors.jump) != 0) return false;
  jpeg_mem_src(&d.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (saveApp1) jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&d.info, TRUE);
  return true;
}

bool _startBgr(Decompression& d) {
  if (setjmp(d.errors.jump) != 0) return false;
  d.info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&d.info);
  return d.info.output_components == 3;
}

bool _readRows(Decompression& d, cv::Mat& target) {
  if (setjmp(d.errors.jump) != 0) return false;
  while (d.info.output_scanline < d.info.output_height) {
    JSAMPROW row = target.ptr<unsigned char>(static_cast<int>(d.info.output_scanline));
    jpeg_read_scanlines(&d.info, &row, 1);
  }
  jpeg_finish_decompress(&d.info);
  return true;
}

// Destroys the decompression when its decode ends, however it ends (also
// after a failed creation, which leaves nothing to free).
struct DecompressionGuard {
  Decompression& d;
  ~DecompressionGuard() { jpeg_destroy_decompress(&d.info); }
};

}  // namespace

cv::Mat _decodeJpegReusingBuffer(Bytes const& bytes, bool applyFileOrientation) {
#if defined(JCS_EXTENSIONS)
  if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) {
    return cv::Mat();
  }
  Decompression d;
  d.info.err = jpeg_std_error(&d.errors.base);
  d.errors.base.error_exit = &_errorExit;
  DecompressionGuard const guard{d};
  if (!_create(d) || !_readHeader(d, bytes, applyFileOrientation)) return cv::Mat();
  bool const plain = d.info.num_components == 3 &&
                     (d.info.jpeg_color_space == JCS_YCbCr || d.info.jpeg_color_space == JCS_RGB) &&
                     (!applyFileOrientation || _keepsStoredOrientation(d.info.marker_list));
  if (!plain || !_startBgr(d)) return cv::Mat();
  cv::Mat image = _threadPhotoBuffer(static_cast<int>(d.info.output_height),
                                     static_cast<int>(d.info.output_width));
  if (!_readRows(d, image)) return cv::Mat();
  return image;
#else
  (void)bytes;
  (void)applyFileOrientation;
  return cv::Mat();
#endif
}

}  // namespace qor::tessiv::engine::image_handler::detail

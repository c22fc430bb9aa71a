#include "DeclaredSize.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>

#include "qor/raw/ImageLimits.hpp"
#include "qor/raw/error_handling/RawModuleException.hpp"

// Each format's size is read the way its decoder in OpenCV reads it, and the
// formats are tried in the order in which OpenCV picks its decoder by the
// first bytes: a file that fits two signatures is sized as the decoder that
// will actually run sees it.
namespace qor::raw::detail {
namespace {

using Size = std::optional<ImageSize>;

// Headers longer than this are not headers.
constexpr std::size_t kMaxTextHeader = 64 * 1024;
// libjpeg skips stray bytes between segments; we skip this many at most.
constexpr std::uint64_t kMaxJpegStrayBytes = 64 * 1024;
constexpr int kMaxJpegSegments = 65536;
constexpr int kMaxJp2Boxes = 1024;
constexpr int kMaxExrAttributes = 1024;

std::uint32_t _clamp(std::uint64_t value) {
  return value > std::numeric_limits<std::uint32_t>::max()
             ? std::numeric_limits<std::uint32_t>::max()
             : static_cast<std::uint32_t>(value);
}

Size _size(std::uint64_t width, std::uint64_t height) {
  return ImageSize{_clamp(width), _clamp(height)};
}

// Reads through the source; every read answers "not there" instead of
// failing.
class Header {
 public:
  explicit Header(const ByteSource& source) : source_(source) {}

  bool read(std::uint64_t position, std::size_t count, unsigned char* out) const {
    return source_(position, count, out);
  }
  std::optional<unsigned char> byte(std::uint64_t position) const {
    unsigned char b;
    if (!read(position, 1, &b)) return std::nullopt;
    return b;
  }
  bool holds(std::uint64_t position, const char* text, std::size_t length) const {
    unsigned char bytes[16];
    return length <= sizeof bytes && read(position, length, bytes) &&
           std::memcmp(bytes, text, length) == 0;
  }
  std::optional<std::uint64_t> big(std::uint64_t position, unsigned size) const {
    return number(position, size, /*little=*/false);
  }
  std::optional<std::uint64_t> little(std::uint64_t position, unsigned size) const {
    return number(position, size, /*little=*/true);
  }
  // Up to `maxBytes` from the start, fewer when the data ends first.
  std::string prefix(std::size_t maxBytes) const {
    std::string text;
    constexpr std::size_t kChunk = 512;
    unsigned char chunk[kChunk];
    while (text.size() < maxBytes) {
      const std::size_t count = std::min(kChunk, maxBytes - text.size());
      if (read(text.size(), count, chunk)) {
        text.append(reinterpret_cast<const char*>(chunk), count);
        continue;
      }
      while (text.size() < maxBytes) {
        const auto b = byte(text.size());
        if (!b) return text;
        text.push_back(static_cast<char>(*b));
      }
    }
    return text;
  }

 private:
  std::optional<std::uint64_t> number(std::uint64_t position, unsigned size, bool little) const {
    unsigned char bytes[8];
    if (size > sizeof bytes || !read(position, size, bytes)) return std::nullopt;
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) value = (value << 8) | bytes[little ? size - 1 - i : i];
    return value;
  }

  const ByteSource& source_;
};

std::int64_t _signed32(std::uint64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::uint64_t _magnitude(std::int64_t value) {
  return static_cast<std::uint64_t>(value < 0 ? -value : value);
}

// Words and numbers of a text header; "#" starts a comment up to the end of
// its line wherever white space may stand.
class Text {
 public:
  Text(std::string text, std::size_t start) : text_(std::move(text)), at_(start) {}

  void skipSpace() {
    while (at_ < text_.size()) {
      if (text_[at_] == '#') {
        while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
      } else if (std::isspace(static_cast<unsigned char>(text_[at_]))) {
        ++at_;
      } else {
        return;
      }
    }
  }
  std::optional<std::uint64_t> number() {
    skipSpace();
    if (at_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[at_]))) return {};
    std::uint64_t value = 0;
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
      value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(text_[at_] - '0'),
                                      std::numeric_limits<std::uint32_t>::max());
      ++at_;
    }
    return value;
  }
  std::string word() {
    skipSpace();
    const std::size_t start = at_;
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    return text_.substr(start, at_ - start);
  }
  bool literal(const char* expected) {
    skipSpace();
    const std::size_t length = std::strlen(expected);
    if (text_.compare(at_, length, expected) != 0) return false;
    at_ += length;
    return true;
  }
  void skipLine() {
    while (at_ < text_.size() && text_[at_] != '\n') ++at_;
    if (at_ < text_.size()) ++at_;
  }
  bool atEmptyLine() const { return at_ < text_.size() && text_[at_] == '\n'; }
  bool atEnd() const { return at_ >= text_.size(); }

 private:
  std::string text_;
  std::size_t at_;
};

bool _isSpace(const Header& header, std::uint64_t position) {
  const auto b = header.byte(position);
  return b && std::isspace(*b);
}

// BITMAPCOREHEADER (12 bytes) keeps 16-bit sizes; every later header 32-bit
// signed ones, a negative height meaning rows stored top down.
Size _bmp(const Header& header) {
  const auto headerSize = header.little(14, 4);
  if (!headerSize) return {};
  if (*headerSize == 12) {
    const auto width = header.little(18, 2);
    const auto height = header.little(20, 2);
    if (!width || !height) return {};
    return _size(*width, *height);
  }
  const auto width = header.little(18, 4);
  const auto height = header.little(22, 4);
  if (!width || !height) return {};
  return _size(_magnitude(_signed32(*width)), _magnitude(_signed32(*height)));
}

// Radiance: lines up to an empty one, then "-Y <height> +X <width>", the only
// orientation the reader takes.
Size _hdr(const Header& header) {
  Text text(header.prefix(kMaxTextHeader), /*start=*/0);
  text.skipLine();
  while (!text.atEnd() && !text.atEmptyLine()) text.skipLine();
  if (text.atEnd()) return {};
  text.skipLine();
  if (!text.literal("-Y")) return {};
  const auto height = text.number();
  if (!height || !text.literal("+X")) return {};
  const auto width = text.number();
  if (!width) return {};
  return _size(*width, *height);
}

bool _isJpegFrame(unsigned marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The first frame header, found the way libjpeg walks the segments: stray
// bytes before a marker and fill bytes are skipped, a frame header after the
// first is never read.
Size _jpeg(const Header& header) {
  std::uint64_t at = 2;
  for (int segment = 0; segment < kMaxJpegSegments; ++segment) {
    std::uint64_t stray = 0;
    std::optional<unsigned char> b = header.byte(at);
    while (b && *b != 0xFF && ++stray <= kMaxJpegStrayBytes) b = header.byte(++at);
    while (b && *b == 0xFF && ++stray <= kMaxJpegStrayBytes) b = header.byte(++at);
    if (!b || stray > kMaxJpegStrayBytes) return {};
    const unsigned marker = *b;
    ++at;
    // Markers without a length: a stuffed zero, start of image, restarts and
    // TEM.
    if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7))
      continue;
    // End of image or scan data before any frame header: no image.
    if (marker == 0xD9 || marker == 0xDA) return {};
    const auto length = header.big(at, 2);
    if (!length || *length < 2) return {};
    if (_isJpegFrame(marker)) {
      const auto height = header.big(at + 3, 2);
      const auto width = header.big(at + 5, 2);
      if (!width || !height) return {};
      return _size(*width, *height);
    }
    at += *length;
  }
  return {};
}

// The three WebP bitstreams: extended (canvas size), lossless and lossy.
Size _webp(const Header& header) {
  unsigned char bytes[30];
  if (!header.read(/*position=*/0, sizeof bytes, bytes)) return {};
  const auto le = [&](int at, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[at + i];
    return value;
  };
  if (std::memcmp(bytes + 12, "VP8X", 4) == 0) return _size(1 + le(24, 3), 1 + le(27, 3));
  if (std::memcmp(bytes + 12, "VP8L", 4) == 0) {
    if (bytes[20] != 0x2F) return {};
    const std::uint64_t bits = le(21, 4);
    return _size(1 + (bits & 0x3FFF), 1 + ((bits >> 14) & 0x3FFF));
  }
  if (std::memcmp(bytes + 12, "VP8 ", 4) == 0) {
    if (bytes[23] != 0x9D || bytes[24] != 0x01 || bytes[25] != 0x2A) return {};
    return _size(le(26, 2) & 0x3FFF, le(28, 2) & 0x3FFF);
  }
  return {};
}

Size _sunRaster(const Header& header) {
  const auto width = header.big(4, 4);
  const auto height = header.big(8, 4);
  if (!width || !height) return {};
  return _size(*width, *height);
}

// PBM, PGM, PPM and PFM: the magic, then width and height.
Size _widthAndHeight(const Header& header) {
  Text text(header.prefix(kMaxTextHeader), 2);
  const auto width = text.number();
  const auto height = text.number();
  if (!width || !height) return {};
  return _size(*width, *height);
}

// PAM: "WIDTH" and "HEIGHT" lines among others, up to "ENDHDR".
Size _pam(const Header& header) {
  Text text(header.prefix(kMaxTextHeader), 2);
  std::optional<std::uint64_t> width;
  std::optional<std::uint64_t> height;
  while (!text.atEnd()) {
    const std::string word = text.word();
    if (word == "ENDHDR") break;
    if (word == "WIDTH") {
      width = text.number();
    } else if (word == "HEIGHT") {
      height = text.number();
    } else {
      text.skipLine();
    }
  }
  if (!width || !height) return {};
  return _size(*width, *height);
}

// The first directory's ImageWidth and ImageLength.
Size _tiff(const ByteSource& source) {
  try {
    const auto tiff = TiffStructure::parse(source);
    if (!tiff || tiff->ifds().empty()) return {};
    const auto width = tiff->integer(tiff->ifds().front(), tiff_tags::imageWidth);
    const auto height = tiff->integer(tiff->ifds().front(), tiff_tags::imageLength);
    if (!width || !height) return {};
    return _size(*width, *height);
  } catch (const TiffFormatError&) {
    return {};
  }
}

Size _png(const Header& header) {
  if (!header.holds(12, "IHDR", 4)) return {};
  const auto width = header.big(16, 4);
  const auto height = header.big(20, 4);
  if (!width || !height) return {};
  return _size(*width, *height);
}

// A JPEG 2000 codestream: the image area of its SIZ segment.
Size _j2k(const Header& header, std::uint64_t at) {
  if (!header.holds(at, "\xFF\x4F\xFF\x51", 4)) return {};
  const auto right = header.big(at + 8, 4);
  const auto bottom = header.big(at + 12, 4);
  const auto left = header.big(at + 16, 4);
  const auto top = header.big(at + 20, 4);
  if (!right || !bottom || !left || !top || *left >= *right || *top >= *bottom) return {};
  return _size(*right - *left, *bottom - *top);
}

// A JP2 file: the codestream box decides, not the header box, since the
// decoder sizes the image from the codestream.
Size _jp2(const Header& header) {
  std::uint64_t at = 0;
  for (int box = 0; box < kMaxJp2Boxes; ++box) {
    const auto length = header.big(at, 4);
    if (!length) return {};
    std::uint64_t headerLength = 8;
    std::uint64_t boxLength = *length;
    if (*length == 1) {
      const auto extended = header.big(at + 8, 8);
      if (!extended) return {};
      headerLength = 16;
      boxLength = *extended;
    }
    if (header.holds(at + 4, "jp2c", 4)) return _j2k(header, at + headerLength);
    // A box of length 0 runs to the end: nothing follows it.
    if (*length == 0 || boxLength < headerLength) return {};
    at += boxLength;
  }
  return {};
}

// A zero-terminated string of at most `maxLength` characters at `at`.
std::optional<std::string> _exrString(const Header& header, std::uint64_t at,
                                      std::size_t maxLength) {
  std::string text;
  for (;;) {
    const auto b = header.byte(at + text.size());
    if (!b) return std::nullopt;
    if (*b == 0) return text;
    if (text.size() == maxLength) return std::nullopt;
    text.push_back(static_cast<char>(*b));
  }
}

// OpenEXR: the first header's dataWindow attribute (box2i: xMin, yMin, xMax,
// yMax).
Size _exr(const Header& header) {
  const auto version = header.little(4, 4);
  if (!version) return {};
  const std::size_t maxName = (*version & 0x400) != 0 ? 255 : 31;
  std::uint64_t at = 8;
  for (int attribute = 0; attribute < kMaxExrAttributes; ++attribute) {
    const auto name = _exrString(header, at, maxName);
    if (!name || name->empty()) return {};
    at += name->size() + 1;
    const auto type = _exrString(header, at, maxName);
    if (!type) return {};
    at += type->size() + 1;
    const auto size = header.little(at, 4);
    if (!size) return {};
    at += 4;
    if (*name == "dataWindow" && *type == "box2i" && *size == 16) {
      const auto xMin = header.little(at, 4);
      const auto yMin = header.little(at + 4, 4);
      const auto xMax = header.little(at + 8, 4);
      const auto yMax = header.little(at + 12, 4);
      if (!xMin || !yMin || !xMax || !yMax) return {};
      const std::int64_t width = _signed32(*xMax) - _signed32(*xMin) + 1;
      const std::int64_t height = _signed32(*yMax) - _signed32(*yMin) + 1;
      if (width <= 0 || height <= 0) return {};
      return _size(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
    }
    at += *size;
  }
  return {};
}

Size _declaredImageSize(const ByteSource& source) {
  const Header header(source);
  if (header.holds(/*position=*/0, "BM", 2)) return _bmp(header);
  if (header.holds(/*position=*/0, "#?RGBE", 6) || header.holds(/*position=*/0, "#?RADIANCE", 10))
    return _hdr(header);
  if (header.holds(/*position=*/0, "\xFF\xD8\xFF", 3)) return _jpeg(header);
  if (header.holds(/*position=*/0, "RIFF", 4) && header.holds(8, "WEBP", 4)) return _webp(header);
  if (header.holds(/*position=*/0, "\x59\xA6\x6A\x95", 4)) return _sunRaster(header);
  const auto second = header.byte(1);
  if (header.holds(/*position=*/0, "P", 1) && second && _isSpace(header, 2)) {
    if (*second >= '1' && *second <= '6') return _widthAndHeight(header);
    if (*second == '7') return _pam(header);
    if (*second == 'F' || *second == 'f') return _widthAndHeight(header);
  }
  if (header.holds(/*position=*/0, "II\x2A\x00", 4) ||
      header.holds(/*position=*/0, "MM\x00\x2A", 4))
    return _tiff(source);
  if (header.holds(/*position=*/0, "\x89PNG\r\n\x1A\n", 8)) return _png(header);
  // OpenCV's DICOM decoder comes next; it looks for "DICM" after a 128-byte
  // preamble, and DICOM files are no photos.
  if (header.holds(128, "DICM", 4)) return {};
  if (header.holds(/*position=*/0, "\x00\x00\x00\x0CjP  \r\n\x87\n", 12)) return _jp2(header);
  if (header.holds(/*position=*/0, "\xFF\x4F\xFF\x51", 4)) return _j2k(header, /*at=*/0);
  if (header.holds(/*position=*/0, "\x76\x2F\x31\x01", 4)) return _exr(header);
  return {};
}

}  // namespace

std::optional<ImageSize> declaredImageSize(const ByteSource& source) {
  try {
    return _declaredImageSize(source);
  } catch (...) {
    // A source that fails otherwise than by saying "not there", or no
    // memory for a header's text: no size known.
    return std::nullopt;
  }
}

void requireWithinPixelLimit(ImageSize size, const std::string& prefix) {
  if (isWithinPixelLimit(size)) return;
  throw error_handling::RawModuleException(
      RawModuleStatusCodes::readError, prefix + "Image too large: " + std::to_string(size.first) +
                                           " x " + std::to_string(size.second) + " pixels");
}

}  // namespace qor::raw::detail

namespace qor::raw {

std::optional<ImageSize> declaredImageSize(const unsigned char* data, std::size_t size) {
  if (data == nullptr) return std::nullopt;
  return detail::declaredImageSize(detail::memorySource(data, size));
}

}  // namespace qor::raw

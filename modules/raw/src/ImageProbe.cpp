/*
 * Learns a file's pixel size, EXIF orientation and embedded JPEG thumbnail from its headers alone,
 * and decodes a file in its stored orientation. probeImage first asks declaredImageSize and the
 * pixel limit. It then looks at the first two bytes: a JPEG goes to _probeJpeg, which finds the
 * APP1 EXIF block and hands it to _readExif as an in-memory source, and a TIFF (II or MM) goes
 * straight to _readExif over the whole file. For a TIFF, _readExif also records where IFD0's
 * orientation value lies and its byte order. decodeStored later uses both to patch a copy before
 * OpenCV decodes it.
 */
#include "ImageProbe.hpp"

#include <algorithm>

#include <opencv2/imgcodecs.hpp>

#include "DeclaredSize.hpp"
#include "FileAccess.hpp"
#include "TiffStructure.hpp"
#include "qor/raw/ImageLimits.hpp"

namespace qor::raw::detail {
namespace {

namespace tags = tiff_tags;

// An EXIF thumbnail larger than this is not a thumbnail.
constexpr std::uint64_t kMaxThumbnailBytes = 16u << 20;

// Reads the orientation tag of the first IFD. No IFDs, a missing tag or a value outside 1 to 8
// gives normal, so the cast only ever sees 1 to 8.
ImageOrientation _orientation(const TiffStructure& tiff) {
  if (tiff.ifds().empty()) return ImageOrientation::normal;
  const auto value = tiff.integer(tiff.ifds().front(), tags::orientation);
  if (!value || *value < 1 || *value > 8) return ImageOrientation::normal;
  return static_cast<ImageOrientation>(*value);
}

// The JPEG thumbnail IFD1 points at (EXIF); empty when there is none.
Bytes _exifThumbnail(const TiffStructure& tiff, const ByteSource& source) {
  // Only IFD1 is looked at, and the loop returns at the first one it finds, whether or not its
  // thumbnail can be read.
  for (const TiffIfd& ifd : tiff.ifds()) {
    if (ifd.chainIndex != 1) continue;
    const auto offset = tiff.integer(ifd, tags::jpegInterchangeFormat);
    const auto length = tiff.integer(ifd, tags::jpegInterchangeFormatLength);
    // A missing tag, a zero length or a length above 16 MiB (16 << 20 bytes) gives no thumbnail,
    // and this is checked before any allocation.
    if (!offset || !length || *length == 0 || *length > kMaxThumbnailBytes) return {};
    Bytes bytes(static_cast<std::size_t>(*length));
    // A read past the end of the source gives no thumbnail rather than a partial one.
    if (!source(*offset, bytes.size(), bytes.data())) return {};
    return bytes;
  }
  return {};
}

void _readExif(const ByteSource& source, ImageProbe& probe, bool wholeFileIsTiff) {
  std::optional<TiffStructure> tiff;
  try {
    // parse may return empty or throw TiffFormatError; either way the probe keeps its defaults.
    tiff = TiffStructure::parse(source);
  } catch (const TiffFormatError&) {
    return;
  }
  if (!tiff || tiff->ifds().empty()) return;
  probe.orientation = _orientation(*tiff);
  if (wholeFileIsTiff) {
    const TiffIfd& first = tiff->ifds().front();
    const auto entry = first.entries.find(tags::orientation);
    // The position is kept only for a single SHORT (type 3, count 1), because decodeStored
    // overwrites exactly two bytes there.
    if (entry != first.entries.end() && entry->second.type == 3 && entry->second.count == 1) {
      probe.tiffOrientationPosition = entry->second.valuePosition;
      probe.tiffLittleEndian = tiff->littleEndian();
    }
    // isDng is set only for a whole TIFF file; an EXIF block inside a JPEG never makes the probe
    // DNG.
    probe.isDng = first.has(tags::dngVersion);
  }
  try {
    probe.thumbnail = _exifThumbnail(*tiff, source);
  } catch (const TiffFormatError&) {
    // If the parser rejects the thumbnail's tags, the thumbnail is dropped but the orientation
    // found above is kept.
    probe.thumbnail.clear();
  }
  // Only a JPEG thumbnail with a frame header serves.
  const bool isJpeg =
      probe.thumbnail.size() >= 2 && probe.thumbnail[0] == 0xFF && probe.thumbnail[1] == 0xD8;
  // The size comes from the thumbnail's own JPEG frame header, read from memory. When it fails,
  // the thumbnail and its size are cleared together, so both are set or both are empty.
  const std::optional<ImageSize> size =
      isJpeg ? declaredImageSize(memorySource(probe.thumbnail.data(), probe.thumbnail.size()))
             : std::nullopt;
  if (!size || size->first == 0 || size->second == 0) {
    probe.thumbnail.clear();
    probe.thumbnailSize = {0, 0};
    return;
  }
  probe.thumbnailSize = *size;
}

// Big-endian 16 bits, as JPEG segment lengths are stored; for example, bytes 0x00 0x10 give 16.
std::uint32_t _big16(const unsigned char* p) { return (p[0] << 8) | p[1]; }

// Walks the marker segments of a JPEG file up to the start of scan for its
// EXIF block.
void _probeJpeg(const ByteSource& source, ImageProbe& probe) {
  // Starts after the two SOI bytes. Each step reads the marker pair and the 2-byte length, which
  // counts itself but not the marker.
  std::uint64_t at = 2;
  unsigned char marker[4];
  while (source(at, 4, marker)) {
    if (marker[0] != 0xFF) return;
    const unsigned type = marker[1];
    // EOI (D9) or SOS (DA) ends the walk: EXIF comes before the scan, and the data after SOS has
    // no segment lengths to follow.
    if (type == 0xD9 || type == 0xDA) return;
    const std::uint32_t length = _big16(marker + 2);
    if (length < 2) return;
    // APP1 (E1) whose payload exceeds the six identifier bytes, so the comparison below stays
    // inside the segment and the EXIF block is not empty.
    if (type == 0xE1 && length - 2 > 6) {
      Bytes segment(length - 2);
      if (!source(at + 4, segment.size(), segment.data())) return;
      // Compares six bytes of the literal, its two NULs included.
      if (std::equal(segment.begin(), segment.begin() + 6, "Exif\0\0")) {
        // Offsets inside the EXIF block count from its TIFF header.
        _readExif(memorySource(segment.data() + 6, segment.size() - 6), probe,
                  /*wholeFileIsTiff=*/false);
      }
    }
    // Skips the two marker bytes plus the length; for example, a segment at 2 with length 16 puts
    // the next marker at 20.
    at += 2 + length;
  }
}

}  // namespace

// A file that cannot be opened, is not TIFF, has no IFDs, lacks the DNG version tag in IFD0 or is
// damaged counts as not DNG.
bool isDngFile(const independent::RegularFile& file) {
  if (!file.isOpen()) return false;
  try {
    const auto tiff = TiffStructure::parse(fileSource(file));
    return tiff && !tiff->ifds().empty() && tiff->ifds().front().has(tags::dngVersion);
  } catch (const TiffFormatError&) {
    return false;
  }
}

cv::Mat decodeStored(const independent::RegularFile& file, const ImageProbe& probe) {
  constexpr int flags = cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION;
  if (!probe.opened) return {};
  // If no orientation position was recorded (a non-TIFF file, or a TIFF without a single SHORT
  // value) or the orientation is normal, OpenCV reads the file by its reopen path.
  if (!probe.tiffOrientationPosition || probe.orientation == ImageOrientation::normal)
    return cv::imread(file.reopenPath(), flags);
  // Otherwise the whole file is copied into memory, so only files up to kMaxEncodedBytes are
  // decoded this way.
  if (file.size() > kMaxEncodedBytes) return {};
  Bytes bytes(static_cast<std::size_t>(file.size()));
  if (!fileSource(file)(0, bytes.size(), bytes.data())) return {};
  const std::uint64_t at = *probe.tiffOrientationPosition;
  // If the value's two bytes would fall past the copied size, the result is an empty image.
  if (at + 2 > bytes.size()) return {};
  // Writes orientation 1 in the file's byte order: 01 00 for little-endian, 00 01 for big-endian,
  // so the decoder finds no turn to apply.
  bytes[at] = probe.tiffLittleEndian ? 1 : 0;
  bytes[at + 1] = probe.tiffLittleEndian ? 0 : 1;
  return cv::imdecode(bytes, flags);
}

ImageProbe probeImage(const independent::RegularFile& file) {
  ImageProbe probe;
  if (!file.isOpen()) return probe;
  const ByteSource source = fileSource(file);
  // Only what OpenCV can size is decoded, and only up to the limit.
  const std::optional<ImageSize> size = declaredImageSize(source);
  // A file OpenCV cannot size, or one above the pixel limit, stays unopened, and decodeStored then
  // returns an empty image for it.
  if (!size || !isWithinPixelLimit(*size)) return probe;
  probe.opened = true;
  probe.size = *size;
  unsigned char head[4];
  // A file shorter than four bytes keeps its size but gets no orientation or thumbnail.
  if (!source(0, sizeof head, head)) return probe;
  if (head[0] == 0xFF && head[1] == 0xD8) {
    _probeJpeg(source, probe);
  } else if ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M')) {
    _readExif(source, probe, /*wholeFileIsTiff=*/true);
  }
  return probe;
}

}  // namespace qor::raw::detail

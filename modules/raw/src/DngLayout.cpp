/*
 * Reads what the DNG reader needs from a file's TIFF directories. readDngLayout parses the
 * structure through a file byte source. It takes the widest JPEG reduced-resolution directory as
 * the preview and the first full-resolution directory as the raw image, from which the crop and
 * final size follow. readDngPreviewBytes then reads the stored bytes of that preview. Every
 * TiffFormatError is rethrown as DngError badFormat.
 */
#include "DngLayout.hpp"

#include <cmath>

#include "DngError.hpp"
#include "FileAccess.hpp"
#include "TiffStructure.hpp"

namespace qor::raw::detail {
namespace {

namespace tags = tiff_tags;

constexpr std::uint64_t kNewSubFileTypeReduced = 1;
constexpr std::uint64_t kCompressionJpeg = 7;
// A preview larger than this is not one.
constexpr std::uint64_t kMaxPreviewBytes = 512u << 20;

ByteSource _source(const independent::RegularFile& file) {
  // An unopened file fails here as openFile, before any read is attempted.
  if (!file.isOpen()) throw DngError(DngError::openFile, "cannot open file");
  return fileSource(file);
}

// Rounds half up into 32 bits, as the final size is defined.
std::uint32_t _roundToUint32(double value) {
  // For example, 1.5 gives 2 and 2.49 gives 2; a negative value, NaN or anything from 2^32 up
  // throws.
  const double rounded = std::floor(value + 0.5);
  if (!(rounded >= 0.0) || rounded >= 4294967296.0)
    throw DngError(DngError::unknown, "Overflow in Floor_uint32");
  return static_cast<std::uint32_t>(rounded);
}

}  // namespace

DngLayout readDngLayout(const independent::RegularFile& file) {
  std::optional<TiffStructure> tiff;
  try {
    // parse returns no structure for a file that is not TIFF, and throws on a broken one.
    tiff = TiffStructure::parse(_source(file));
  } catch (const TiffFormatError& e) {
    throw DngError(DngError::badFormat, e.what());
  }
  if (!tiff || tiff->ifds().empty()) throw DngError(DngError::badFormat, "not a TIFF file");
  DngLayout layout;
  // Tag lookups can also throw TiffFormatError on a broken directory.
  try {
    const TiffIfd& first = tiff->ifds().front();
    layout.isDng = first.has(tags::dngVersion);
    // Only the eight defined orientations are taken; any other value leaves the default, normal.
    if (const auto value = tiff->integer(first, tags::orientation);
        value && *value >= 1 && *value <= 8)
      layout.orientation = static_cast<ImageOrientation>(*value);

    // The raw image is the full-resolution directory (NewSubFileType 0).
    const TiffIfd* raw = nullptr;
    for (const TiffIfd& ifd : tiff->ifds()) {
      // A directory without NewSubFileType counts as full resolution.
      const std::uint64_t type = tiff->integer(ifd, tags::newSubFileType).value_or(0);
      if (type == kNewSubFileTypeReduced) {
        const auto compression = tiff->integer(ifd, tags::compression);
        const auto width = tiff->integer(ifd, tags::imageWidth);
        // Only JPEG-compressed reduced directories that state a width qualify as previews.
        if (compression != kCompressionJpeg || !width) continue;
        if (layout.preview && layout.preview->width >= *width) continue;
        DngPreview preview;
        preview.width = static_cast<std::uint32_t>(*width);
        preview.height =
            static_cast<std::uint32_t>(tiff->integer(ifd, tags::imageLength).value_or(0));
        const bool tiled = ifd.has(tags::tileOffsets);
        // A tiled directory locates its data through the tile tags, any other through the strip
        // tags.
        preview.offset = tiff->integer(ifd, tiled ? tags::tileOffsets : tags::stripOffsets);
        preview.byteCount =
            tiff->integer(ifd, tiled ? tags::tileByteCounts : tags::stripByteCounts);
        layout.preview = preview;
      } else if (type == 0 && raw == nullptr && ifd.has(tags::imageWidth)) {
        raw = &ifd;
      }
    }
    // With no full-resolution directory, the first directory serves as the raw image.
    if (raw == nullptr) raw = &first;
    const auto rawWidth = static_cast<double>(tiff->integer(*raw, tags::imageWidth).value_or(0));
    const auto rawHeight = static_cast<double>(tiff->integer(*raw, tags::imageLength).value_or(0));
    std::vector<double> cropSize = tiff->reals(*raw, tags::defaultCropSize);
    // Without a usable DefaultCropSize, the crop covers the whole raw image.
    if (cropSize.size() < 2) cropSize = {rawWidth, rawHeight};
    std::vector<double> cropOrigin = tiff->reals(*raw, tags::defaultCropOrigin);
    if (cropOrigin.size() < 2) cropOrigin = {0.0, 0.0};
    std::vector<double> scale = tiff->reals(*raw, tags::defaultScale);
    // DefaultScale is looked up in the raw directory first, then in the first directory; a missing
    // or non-positive scale becomes 1 x 1.
    if (scale.size() < 2) scale = tiff->reals(first, tags::defaultScale);
    if (scale.size() < 2 || scale[0] <= 0.0 || scale[1] <= 0.0) scale = {1.0, 1.0};

    layout.cropLeft = _roundToUint32(cropOrigin[0]);
    layout.cropTop = _roundToUint32(cropOrigin[1]);
    layout.cropWidth = _roundToUint32(cropSize[0]);
    layout.cropHeight = _roundToUint32(cropSize[1]);
    // For example, a crop width of 3000 with a horizontal scale of 1.5 gives a final width of
    // 4500.
    layout.defaultFinalSize = {_roundToUint32(cropSize[0] * scale[0]),
                               _roundToUint32(cropSize[1] * scale[1] / scale[0] * scale[0])};
  } catch (const TiffFormatError& e) {
    throw DngError(DngError::badFormat, e.what());
  }
  return layout;
}

Bytes readDngPreviewBytes(const independent::RegularFile& file, const DngPreview& preview) {
  // A preview with no offset, no count or a zero count yields no bytes rather than an error.
  if (!preview.offset || !preview.byteCount || *preview.byteCount == 0) return {};
  if (*preview.byteCount > kMaxPreviewBytes)
    throw DngError(DngError::badFormat, "preview too large");
  const ByteSource source = _source(file);
  // A count that runs past the end of the file is refused before the buffer
  // is made: a few bytes of file must not cost hundreds of megabytes.
  const std::uint64_t fileSize = file.size();
  // Testing the count against the bytes left after the offset, and only once the offset lies
  // within the file, keeps the sum offset + count from overflowing. For example, a 1000-byte file
  // with offset 900 and count 200 leaves 100 bytes, so it throws.
  if (*preview.offset > fileSize || *preview.byteCount > fileSize - *preview.offset)
    throw DngError(DngError::readFile, "cannot read preview");
  Bytes bytes(static_cast<std::size_t>(*preview.byteCount));
  // A short read throws readFile.
  if (!source(*preview.offset, bytes.size(), bytes.data()))
    throw DngError(DngError::readFile, "cannot read preview");
  return bytes;
}

}  // namespace qor::raw::detail

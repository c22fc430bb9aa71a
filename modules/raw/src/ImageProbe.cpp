#include "ImageProbe.hpp"

#include <fstream>
#include <iterator>
#include <memory>

#include <opencv2/imgcodecs.hpp>

#include "TiffStructure.hpp"

namespace qor::raw::detail {
namespace {

namespace tags = tiff_tags;

// An EXIF thumbnail larger than this is not a thumbnail.
constexpr std::uint64_t kMaxThumbnailBytes = 16u << 20;

ByteSource _fileSource(const std::string& path) {
  auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
  if (!*file) return {};
  return [file](std::uint64_t position, std::size_t count, unsigned char* out) {
    file->clear();
    file->seekg(static_cast<std::streamoff>(position));
    file->read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(file->gcount()) == count;
  };
}

ImageOrientation _orientation(const TiffStructure& tiff) {
  if (tiff.ifds().empty()) return ImageOrientation::normal;
  const auto value = tiff.integer(tiff.ifds().front(), tags::orientation);
  if (!value || *value < 1 || *value > 8) return ImageOrientation::normal;
  return static_cast<ImageOrientation>(*value);
}

// The JPEG thumbnail IFD1 points at (EXIF); empty when there is none.
Bytes _exifThumbnail(const TiffStructure& tiff, const ByteSource& source) {
  for (const TiffIfd& ifd : tiff.ifds()) {
    if (ifd.chainIndex != 1) continue;
    const auto offset = tiff.integer(ifd, tags::jpegInterchangeFormat);
    const auto length = tiff.integer(ifd, tags::jpegInterchangeFormatLength);
    if (!offset || !length || *length == 0 || *length > kMaxThumbnailBytes) return {};
    Bytes bytes(static_cast<std::size_t>(*length));
    if (!source(*offset, bytes.size(), bytes.data())) return {};
    return bytes;
  }
  return {};
}

void _readExif(const ByteSource& source, ImageProbe& probe, bool wholeFileIsTiff) {
  std::optional<TiffStructure> tiff;
  try {
    tiff = TiffStructure::parse(source);
  } catch (const TiffFormatError&) {
    return;
  }
  if (!tiff || tiff->ifds().empty()) return;
  probe.orientation = _orientation(*tiff);
  if (wholeFileIsTiff) {
    const TiffIfd& first = tiff->ifds().front();
    const auto entry = first.entries.find(tags::orientation);
    if (entry != first.entries.end() && entry->second.type == 3 && entry->second.count == 1) {
      probe.tiffOrientationPosition = entry->second.valuePosition;
      probe.tiffLittleEndian = tiff->littleEndian();
    }
    probe.isDng = first.has(tags::dngVersion);
    try {
      probe.size = {
          static_cast<std::uint32_t>(tiff->integer(first, tags::imageWidth).value_or(0)),
          static_cast<std::uint32_t>(tiff->integer(first, tags::imageLength).value_or(0))};
    } catch (const TiffFormatError&) {
    }
  }
  try {
    probe.thumbnail = _exifThumbnail(*tiff, source);
  } catch (const TiffFormatError&) {
    probe.thumbnail.clear();
  }
  probe.thumbnailSize = jpegSize(probe.thumbnail.data(), probe.thumbnail.size());
  if (probe.thumbnailSize.first == 0 || probe.thumbnailSize.second == 0) {
    probe.thumbnail.clear();
    probe.thumbnailSize = {0, 0};
  }
}

std::uint32_t _big16(const unsigned char* p) { return (p[0] << 8) | p[1]; }
std::uint32_t _big32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Walks the marker segments of a JPEG file up to the start of scan.
void _probeJpeg(std::ifstream& file, ImageProbe& probe) {
  file.seekg(2);
  unsigned char marker[4];
  while (file.read(reinterpret_cast<char*>(marker), 4)) {
    if (marker[0] != 0xFF) return;
    const unsigned type = marker[1];
    if (type == 0xD9 || type == 0xDA) return;
    const std::uint32_t length = _big16(marker + 2);
    if (length < 2) return;
    Bytes segment(length - 2);
    if (!file.read(reinterpret_cast<char*>(segment.data()),
                   static_cast<std::streamsize>(segment.size())))
      return;
    const bool frame = type >= 0xC0 && type <= 0xCF && type != 0xC4 && type != 0xC8 && type != 0xCC;
    if (frame && segment.size() >= 5) {
      probe.size = {_big16(segment.data() + 3), _big16(segment.data() + 1)};
    } else if (type == 0xE1 && segment.size() > 6 &&
               std::equal(segment.begin(), segment.begin() + 6, "Exif\0\0")) {
      // Offsets inside the EXIF block count from its TIFF header.
      _readExif(memorySource(segment.data() + 6, segment.size() - 6), probe, false);
    }
  }
}

}  // namespace

ImageSize jpegSize(const unsigned char* data, std::size_t size) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return {0, 0};
  std::size_t at = 2;
  while (at + 4 <= size) {
    if (data[at] != 0xFF) return {0, 0};
    const unsigned type = data[at + 1];
    if (type == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (type == 0xD9 || type == 0xDA) return {0, 0};
    const std::uint32_t length = _big16(data + at + 2);
    const bool frame = type >= 0xC0 && type <= 0xCF && type != 0xC4 && type != 0xC8 && type != 0xCC;
    if (frame && at + 9 <= size) return {_big16(data + at + 7), _big16(data + at + 5)};
    at += 2 + length;
  }
  return {0, 0};
}

bool isDngFile(const std::string& path) {
  ByteSource source = _fileSource(path);
  if (!source) return false;
  try {
    const auto tiff = TiffStructure::parse(source);
    return tiff && !tiff->ifds().empty() && tiff->ifds().front().has(tags::dngVersion);
  } catch (const TiffFormatError&) {
    return false;
  }
}

cv::Mat decodeStored(const std::string& path, const ImageProbe& probe) {
  constexpr int flags = cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION;
  if (!probe.tiffOrientationPosition || probe.orientation == ImageOrientation::normal)
    return cv::imread(path, flags);
  std::ifstream file(path, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::uint64_t at = *probe.tiffOrientationPosition;
  if (at + 2 > bytes.size()) return {};
  bytes[at] = probe.tiffLittleEndian ? 1 : 0;
  bytes[at + 1] = probe.tiffLittleEndian ? 0 : 1;
  return cv::imdecode(bytes, flags);
}

ImageProbe probeImage(const std::string& path) {
  ImageProbe probe;
  std::ifstream file(path, std::ios::binary);
  unsigned char head[24] = {};
  if (!file || !file.read(reinterpret_cast<char*>(head), 4)) return probe;
  file.read(reinterpret_cast<char*>(head + 4), sizeof head - 4);
  file.clear();
  if (!cv::haveImageReader(path)) return probe;
  probe.opened = true;
  if (head[0] == 0xFF && head[1] == 0xD8) {
    _probeJpeg(file, probe);
  } else if ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M')) {
    _readExif(_fileSource(path), probe, true);
  } else if (head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G') {
    probe.size = {_big32(head + 16), _big32(head + 20)};
  }
  if (probe.size.first == 0 || probe.size.second == 0) {
    const cv::Mat image = cv::imread(path, cv::IMREAD_UNCHANGED | cv::IMREAD_IGNORE_ORIENTATION);
    probe.size = {static_cast<std::uint32_t>(image.cols), static_cast<std::uint32_t>(image.rows)};
  }
  return probe;
}

}  // namespace qor::raw::detail

/*
 * Builds the image files the reader tests need, entirely in memory, around a small little-endian
 * TIFF writer. A Directory holds its entries, one data blob and child directories. _writeDirectory
 * lays out the blob, then the children, then the entry table and its out-of-line values, and _tiff
 * links top-level directories through next-IFD pointers. Callers leave data offsets and byte
 * counts at 0, and the writer fills them in. testImage draws a gradient with a red top-left
 * quarter, which the public builders wrap as a JPEG with EXIF, a TIFF with a thumbnail, or a DNG
 * with Bayer raw data and previews.
 */
#include "TestFiles.hpp"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include <gtest/gtest.h>
#include <unistd.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace qor::raw::testing {
namespace {

// TIFF field types.
constexpr std::uint16_t kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5,
                        kSRational = 10;

// One IFD entry; each value is written in the width of its type, and a rational takes two values,
// so {72, 1} is one rational.
struct Field {
  std::uint16_t tag;
  std::uint16_t type;
  std::vector<std::int64_t> values;  // rationals as numerator, denominator pairs
};

// Sub-IFDs are written ahead of their parent and linked from it through an added 0x014A entry, not
// through next-IFD pointers.
struct Directory {
  std::vector<Field> fields;
  Bytes data;  // pointed to by StripOffsets / JPEGInterchangeFormat
  std::vector<Directory> subIfds;
};

// Overwrites four bytes, little-endian, at `at`; those bytes must already exist.
void _put32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = (v >> (8 * i)) & 0xFF;
}
// Appends the low `size` bytes of v, least significant first, so wider values are cut off.
void _append(Bytes& out, std::uint32_t v, int size) {
  for (int i = 0; i < size; ++i) out.push_back((v >> (8 * i)) & 0xFF);
}

unsigned _size(std::uint16_t type) {
  switch (type) {
    case kShort:
      return 2;
    case kLong:
      return 4;
    case kRational:
    case kSRational:
      return 8;
    default:
      return 1;
  }
}

// Writes a directory (its data, its sub-IFDs, then itself); returns its offset
// and sets `nextPointer` to where its next-IFD offset goes.
std::uint32_t _writeDirectory(Bytes& out, Directory dir, std::size_t& nextPointer) {
  // The blob goes first, so its offset is known before the entries that point to it are encoded.
  const auto dataOffset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), dir.data.begin(), dir.data.end());
  // Keeps the next write on an even offset, as TIFF expects.
  if (out.size() % 2) out.push_back(0);
  std::vector<std::int64_t> subOffsets;
  for (Directory& sub : dir.subIfds) {
    std::size_t ignored = 0;
    subOffsets.push_back(_writeDirectory(out, sub, ignored));
  }
  if (!subOffsets.empty()) dir.fields.push_back({0x014A, kLong, subOffsets});
  for (Field& f : dir.fields) {
    // Whatever the caller put in them, tags 0x0111 and 0x0201 get dataOffset, and 0x0117 and
    // 0x0202 get the blob length.
    if (f.tag == 0x0111 || f.tag == 0x0201) f.values = {dataOffset};
    if (f.tag == 0x0117 || f.tag == 0x0202) f.values = {static_cast<std::int64_t>(dir.data.size())};
  }
  // TIFF readers expect entries in ascending tag order, and entries such as the added 0x014A
  // arrive out of order.
  std::sort(dir.fields.begin(), dir.fields.end(),
            [](const Field& a, const Field& b) { return a.tag < b.tag; });
  const auto offset = static_cast<std::uint32_t>(out.size());
  const std::size_t n = dir.fields.size();
  // Start of the out-of-line values: after 2 count bytes, 12 bytes per entry and the 4-byte next
  // pointer; three entries at offset 100 give 100 + 2 + 36 + 4 = 142.
  std::size_t extra = offset + 2 + 12 * n + 4;
  Bytes entries;
  Bytes values;
  _append(entries, static_cast<std::uint32_t>(n), 2);
  for (const Field& f : dir.fields) {
    const bool rational = f.type == kRational || f.type == kSRational;
    // For rationals the count is in pairs, so the six values {1, 1, 1, 1, 1, 1} give a count of 3.
    const std::uint32_t count =
        static_cast<std::uint32_t>(rational ? f.values.size() / 2 : f.values.size());
    Bytes encoded;
    for (std::int64_t v : f.values)
      _append(encoded, static_cast<std::uint32_t>(v), rational ? 4 : _size(f.type));
    _append(entries, f.tag, 2);
    _append(entries, f.type, 2);
    _append(entries, count, 4);
    // Up to four bytes sit in the entry itself, padded with zeros. Anything longer, such as three
    // shorts (6 bytes), goes after the table, and the entry holds its offset.
    if (encoded.size() <= 4) {
      encoded.resize(4, 0);
      entries.insert(entries.end(), encoded.begin(), encoded.end());
    } else {
      _append(entries, static_cast<std::uint32_t>(extra + values.size()), 4);
      values.insert(values.end(), encoded.begin(), encoded.end());
      if (values.size() % 2) values.push_back(0);
    }
  }
  // The next-IFD field sits right after the entries, before the values; _tiff patches it when
  // another directory follows.
  nextPointer = out.size() + entries.size();
  _append(entries, 0, 4);
  out.insert(out.end(), entries.begin(), entries.end());
  out.insert(out.end(), values.begin(), values.end());
  return offset;
}

Bytes _tiff(std::vector<Directory> chain) {
  Bytes out = {'I', 'I', 42, 0, 0, 0, 0, 0};
  std::size_t pointer = 4;
  for (Directory& dir : chain) {
    std::size_t next = 0;
    const std::uint32_t offset = _writeDirectory(out, dir, next);
    // Points the previous pointer at this directory; the last directory's next pointer stays 0,
    // which ends the chain.
    _put32(out, pointer, offset);
    pointer = next;
  }
  return out;
}

Bytes _jpeg(const cv::Mat& image) {
  Bytes bytes;
  if (!cv::imencode(".jpg", image, bytes)) throw std::runtime_error("cannot encode test JPEG");
  return bytes;
}

Bytes _rgb(const cv::Mat& bgr) {
  cv::Mat rgb;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  // Interleaved 8-bit RGB, three bytes per pixel, which relies on a three-channel 8-bit input.
  return Bytes(rgb.data, rgb.data + rgb.total() * 3);
}

// IFD0 with the orientation, IFD1 with the thumbnail.
std::vector<Directory> _exifChain(std::uint16_t orientation, const cv::Mat& thumbnail) {
  std::vector<Directory> chain(1);
  if (orientation != 0) chain[0].fields.push_back({0x0112, kShort, {orientation}});
  if (!thumbnail.empty()) {
    Directory ifd1;
    // The 0 values are placeholders that _writeDirectory replaces with the thumbnail's offset and
    // length.
    ifd1.fields = {{0x0103, kShort, {6}}, {0x0201, kLong, {0}}, {0x0202, kLong, {0}}};
    ifd1.data = _jpeg(thumbnail);
    chain.push_back(ifd1);
  }
  // An IFD0 without an orientation gets a 72/1 rational entry so that it never has zero entries.
  if (chain[0].fields.empty()) chain[0].fields.push_back({0x011A, kRational, {72, 1}});
  return chain;
}

}  // namespace

// Blue rises with x and green with y (x = 399 of 400 gives 255 * 399 / 400 = 254), while red stays
// 60, so only the quarter painted below passes redQuarter's test.
cv::Mat testImage(int width, int height) {
  cv::Mat image(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<unsigned char>(255 * x / width),
                                            static_cast<unsigned char>(255 * y / height), 60);
  // Pure red in BGR over width / 2 by height / 2, rounded down for odd sizes.
  image(cv::Rect(0, 0, width / 2, height / 2)).setTo(cv::Scalar(0, 0, 255));
  return image;
}

Bytes jpegWithExif(const cv::Mat& image, std::uint16_t orientation, const cv::Mat& thumbnail) {
  const Bytes plain = _jpeg(image);
  const Bytes tiff = _tiff(_exifChain(orientation, thumbnail));
  Bytes segment = {'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  // SOI, then an APP1 marker. Its two big-endian length bytes count themselves plus the segment,
  // so a 100-byte segment gives 102.
  Bytes out = {0xFF, 0xD8, 0xFF, 0xE1, 0, 0};
  out[4] = static_cast<unsigned char>(((segment.size() + 2) >> 8) & 0xFF);
  out[5] = static_cast<unsigned char>((segment.size() + 2) & 0xFF);
  out.insert(out.end(), segment.begin(), segment.end());
  // Skips the encoder's own SOI so the file has only one.
  out.insert(out.end(), plain.begin() + 2, plain.end());
  return out;
}

Bytes tiffWithThumbnail(const cv::Mat& image, std::uint16_t orientation, const cv::Mat& thumbnail) {
  std::vector<Directory> chain = _exifChain(orientation, thumbnail);
  Directory& main = chain[0];
  const auto w = static_cast<std::int64_t>(image.cols);
  const auto h = static_cast<std::int64_t>(image.rows);
  // Adds the main image as one uncompressed RGB strip of h rows at 8 bits per sample; the writer
  // supplies the offset and byte count.
  main.fields.insert(main.fields.end(), {{0x0100, kLong, {w}},
                                         {0x0101, kLong, {h}},
                                         {0x0102, kShort, {8, 8, 8}},
                                         {0x0103, kShort, {1}},
                                         {0x0106, kShort, {2}},
                                         {0x0111, kLong, {0}},
                                         {0x0115, kShort, {3}},
                                         {0x0116, kLong, {h}},
                                         {0x0117, kLong, {0}},
                                         {0x011C, kShort, {1}}});
  main.data = _rgb(image);
  return _tiff(chain);
}

Bytes dngFile(const DngOptions& options) {
  const auto w = static_cast<std::int64_t>(options.width);
  const auto h = static_cast<std::int64_t>(options.height);
  // Entries 4 and 5 are replaced by position below to make a preview uncompressed, so their place
  // in this list must stay.
  const auto previewFields = [](const cv::Size& size) {
    return std::vector<Field>{
        {0x00FE, kLong, {1}},        {0x0100, kLong, {size.width}}, {0x0101, kLong, {size.height}},
        {0x0102, kShort, {8, 8, 8}}, {0x0103, kShort, {7}},         {0x0106, kShort, {6}},
        {0x0111, kLong, {0}},        {0x0115, kShort, {3}},         {0x0116, kLong, {size.height}},
        {0x0117, kLong, {0}},        {0x011C, kShort, {1}}};
  };
  // The stored previews show the raw image unturned, as DNG keeps them.
  const cv::Mat scene =
      options.rawPixels ? testImage(options.width, options.height)
                        : testImage(std::min(options.width, 256), std::min(options.height, 192));
  const auto previewData = [&](const cv::Size& size) {
    cv::Mat small;
    cv::resize(scene, small, size);
    return _jpeg(small);
  };

  Directory ifd0;
  // Without JPEG previews, IFD0 holds a 32 x 24 uncompressed image; otherwise it holds the first
  // listed preview.
  const cv::Size first =
      options.jpegPreviews.empty() ? cv::Size(32, 24) : options.jpegPreviews.front();
  ifd0.fields = previewFields(first);
  if (options.jpegPreviews.empty()) {  // an uncompressed IFD0 image instead
    ifd0.fields[4] = {0x0103, kShort, {1}};
    ifd0.fields[5] = {0x0106, kShort, {2}};
    cv::Mat small;
    cv::resize(scene, small, first);
    ifd0.data = _rgb(small);
  } else {
    ifd0.data = previewData(first);
  }
  ifd0.fields.push_back({0x010F, kAscii, {'Q', 'o', 'r', 0}});
  ifd0.fields.push_back({0x0110, kAscii, {'T', 'e', 's', 't', 0}});
  ifd0.fields.push_back({0x0112, kShort, {options.orientation}});
  if (options.dngVersion) {
    ifd0.fields.push_back({0xC612, kByte, {1, 4, 0, 0}});
    ifd0.fields.push_back({0xC613, kByte, {1, 1, 0, 0}});
  }
  ifd0.fields.push_back({0xC614, kAscii, {'Q', 'o', 'r', ' ', 'T', 'e', 's', 't', 0}});
  ifd0.fields.push_back(
      {0xC621,
       kSRational,
       {10000, 10000, 0, 1, 0, 1, 0, 1, 10000, 10000, 0, 1, 0, 1, 0, 1, 10000, 10000}});
  ifd0.fields.push_back({0xC628, kRational, {1, 1, 1, 1, 1, 1}});
  ifd0.fields.push_back({0xC65A, kShort, {21}});

  Directory raw;
  // Subfile type 0 marks the main image, against 1 on the previews; samples are 16-bit, with the 2
  // x 2 pattern {0, 1, 1, 2}.
  raw.fields = {{0x00FE, kLong, {0}},          {0x0100, kLong, {w}},  {0x0101, kLong, {h}},
                {0x0102, kShort, {16}},        {0x0103, kShort, {1}}, {0x0106, kShort, {32803}},
                {0x0111, kLong, {0}},          {0x0115, kShort, {1}}, {0x0116, kLong, {h}},
                {0x0117, kLong, {0}},          {0x011C, kShort, {1}}, {0x828D, kShort, {2, 2}},
                {0x828E, kByte, {0, 1, 1, 2}}, {0xC617, kShort, {1}}, {0xC61A, kLong, {0}},
                {0xC61D, kLong, {4095}}};
  // Crop origin, size and scale entries are written only for a non-empty cropSize, and both scale
  // halves get denominator 1.
  if (!options.cropSize.empty()) {
    raw.fields.push_back({0xC61F, kLong, {options.cropOrigin.x, options.cropOrigin.y}});
    raw.fields.push_back({0xC620, kLong, {options.cropSize.width, options.cropSize.height}});
    raw.fields.push_back({0xC61E, kRational, {options.scale.first, 1, options.scale.second, 1}});
  }
  if (options.rawPixels) raw.data.reserve(static_cast<std::size_t>(w * h * 2));
  // With rawPixels false the loop never runs, so the raw strip is empty and gets byte count 0.
  for (int y = 0; options.rawPixels && y < options.height; ++y) {
    for (int x = 0; x < options.width; ++x) {
      const cv::Vec3b bgr = scene.at<cv::Vec3b>(y, x);
      // Even row and column take red (BGR index 2), odd row and column take blue, and the rest
      // take green, as the pattern says. Multiplying by 16 maps 255 to 4080, below the 4095
      // entered above.
      const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 2 : 1) : (x % 2 == 0 ? 1 : 0);
      const int value = bgr[channel] * 16;
      _append(raw.data, static_cast<std::uint32_t>(value), 2);
    }
  }
  ifd0.subIfds.push_back(raw);
  // Starts at 1 because the first listed preview already sits in IFD0.
  for (std::size_t i = 1; i < options.jpegPreviews.size(); ++i) {
    Directory preview;
    preview.fields = previewFields(options.jpegPreviews[i]);
    preview.data = previewData(options.jpegPreviews[i]);
    ifd0.subIfds.push_back(preview);
  }
  if (options.uncompressedPreview) {
    Directory preview;
    const cv::Size size(200, 150);
    preview.fields = previewFields(size);
    preview.fields[4] = {0x0103, kShort, {1}};
    preview.fields[5] = {0x0106, kShort, {2}};
    cv::Mat small;
    cv::resize(scene, small, size);
    preview.data = _rgb(small);
    ifd0.subIfds.push_back(preview);
  }
  // One top-level directory; the raw image and the further previews hang off it as sub-IFDs.
  return _tiff({ifd0});
}

Bytes readFile(const std::string& path) {
  const std::string content = qor::testing::readFile(path);
  return Bytes(content.begin(), content.end());
}

}  // namespace qor::raw::testing

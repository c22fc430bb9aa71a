#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A small reader of TIFF structure (TIFF 6.0, also the EXIF block inside a
// JPEG and the DNG layout): the image file directories and their entries.
// Values are read on demand through a byte source, so large files are never
// read whole.
namespace qor::raw::detail {

namespace tiff_tags {
constexpr std::uint16_t newSubFileType = 0x00FE;
constexpr std::uint16_t imageWidth = 0x0100;
constexpr std::uint16_t imageLength = 0x0101;
constexpr std::uint16_t compression = 0x0103;
constexpr std::uint16_t stripOffsets = 0x0111;
constexpr std::uint16_t orientation = 0x0112;
constexpr std::uint16_t stripByteCounts = 0x0117;
constexpr std::uint16_t tileOffsets = 0x0144;
constexpr std::uint16_t tileByteCounts = 0x0145;
constexpr std::uint16_t subIfds = 0x014A;
constexpr std::uint16_t jpegInterchangeFormat = 0x0201;
constexpr std::uint16_t jpegInterchangeFormatLength = 0x0202;
constexpr std::uint16_t dngVersion = 0xC612;
constexpr std::uint16_t defaultScale = 0xC61E;
constexpr std::uint16_t defaultCropOrigin = 0xC61F;
constexpr std::uint16_t defaultCropSize = 0xC620;
}  // namespace tiff_tags

// A structure that cannot be a TIFF file's: an offset outside the data, a
// loop of directories, an absurd entry count.
class TiffFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads `count` bytes at `position` into `out`; false when they are not all there.
using ByteSource =
    std::function<bool(std::uint64_t position, std::size_t count, unsigned char* out)>;

ByteSource memorySource(const unsigned char* data, std::size_t size);

struct TiffEntry {
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::uint64_t valuePosition = 0;  // where the values are: inline or at the offset
};

struct TiffIfd {
  std::uint64_t position = 0;
  int chainIndex = -1;  // 0 for IFD0, 1 for IFD1, ...; -1 for a sub-IFD
  std::map<std::uint16_t, TiffEntry> entries;

  bool has(std::uint16_t tag) const { return entries.count(tag) != 0; }
};

class TiffStructure {
 public:
  // The directories of the data in `source`: the chain from IFD0, each
  // directory followed by its sub-IFDs (depth first). Empty optional when the
  // data does not begin with a TIFF header; TiffFormatError when the header is
  // there but the structure is broken.
  static std::optional<TiffStructure> parse(ByteSource source);

  const std::vector<TiffIfd>& ifds() const { return ifds_; }
  bool littleEndian() const { return little_; }

  // The values of an integer entry (BYTE, SHORT, LONG, their signed forms,
  // LONG8, IFD); empty when the entry is absent or holds other types. At most
  // the first 1024 values are read (`maxCount` for the second form).
  std::vector<std::uint64_t> integers(const TiffIfd& ifd, std::uint16_t tag) const;
  std::vector<std::uint64_t> integers(const TiffIfd& ifd, std::uint16_t tag,
                                      std::uint32_t maxCount) const;
  std::optional<std::uint64_t> integer(const TiffIfd& ifd, std::uint16_t tag) const;

  // The values of a numeric entry as real numbers (rationals included), at
  // most the first 1024.
  std::vector<double> reals(const TiffIfd& ifd, std::uint16_t tag) const;

 private:
  TiffStructure(ByteSource source, bool littleEndian)
      : source_(std::move(source)), little_(littleEndian) {}

  std::uint64_t read(std::uint64_t position, unsigned size) const;
  void readIfd(std::uint64_t position, int chainIndex, int depth);

  ByteSource source_;
  bool little_;
  std::vector<TiffIfd> ifds_;
};

}  // namespace qor::raw::detail

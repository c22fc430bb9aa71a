/*
 * Parses TIFF directory structure through a ByteSource callback. parse checks the byte-order
 * header, then walks the IFD chain from the offset stored at byte 4. readIfd records each
 * directory's entries and recurses into its sub-IFDs. Every multi-byte value goes through read,
 * which fetches the bytes from the source, assembles them in the file's byte order, and throws
 * TiffFormatError when they are missing. Entries keep only where their values lie; integers,
 * integer and reals decode them on demand, and fixed caps bound the work a damaged file can cause.
 */
#include "TiffStructure.hpp"

#include <algorithm>
#include <cstring>
#include <set>

namespace qor::raw::detail {
namespace {

// Limits that no sane file reaches; they keep a damaged or hostile file from
// making us loop or allocate without bound.
constexpr std::size_t kMaxDirectories = 256;
constexpr std::uint32_t kMaxEntriesPerDirectory = 4096;
// No entry we read needs more values than this; every value is read from the
// file on its own, so a hostile count must not decide how many reads we make.
constexpr std::uint32_t kMaxValuesRead = 1024;
// Real files list a handful of sub-IFDs. Zero offsets are skipped without
// adding a directory, so without this cap every directory of a chain could
// make us read a long list of zeros.
constexpr std::uint32_t kMaxSubIfdsRead = 64;
constexpr int kMaxSubIfdDepth = 4;

// Byte width of one value of a TIFF field type. An unknown type gives 0, so any count yields a
// zero-byte size and its value is treated as inline.
unsigned _typeSize(std::uint16_t type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
      return 1;  // BYTE ASCII SBYTE UNDEFINED
    case 3:
    case 8:
      return 2;  // SHORT SSHORT
    case 4:
    case 9:
    case 11:
    case 13:
      return 4;  // LONG SLONG FLOAT IFD
    case 5:
    case 10:
    case 12:
    case 16:
    case 17:
    case 18:
      return 8;  // RATIONAL SRATIONAL DOUBLE LONG8 SLONG8 IFD8
    default:
      return 0;
  }
}

// These are the types decoded as integers; FLOAT, DOUBLE and the rationals are excluded. Signed
// types come back as their raw bit pattern, not sign-extended, because read assembles unsigned
// bytes.
bool _isInteger(std::uint16_t type) {
  return type == 1 || type == 3 || type == 4 || type == 6 || type == 8 || type == 9 || type == 13 ||
         type == 16 || type == 17 || type == 18;
}

}  // namespace

ByteSource memorySource(const unsigned char* data, std::size_t size) {
  return [data, size](std::uint64_t position, std::size_t count, unsigned char* out) {
    // Position is tested first so that size - position cannot wrap. With size 10, position 8 and
    // count 3, the read is refused because 3 > 2.
    if (position > size || count > size - position) return false;
    std::memcpy(out, data + position, count);
    return true;
  };
}

std::optional<TiffStructure> TiffStructure::parse(ByteSource source) {
  unsigned char header[8];
  // Data shorter than the 8-byte header is not TIFF at all, so the result is an empty optional
  // rather than an error.
  if (!source(0, sizeof header, header)) return std::nullopt;
  bool little;
  if (header[0] == 'I' && header[1] == 'I' && header[2] == 42 && header[3] == 0) {
    little = true;
  } else if (header[0] == 'M' && header[1] == 'M' && header[2] == 0 && header[3] == 42) {
    little = false;
  } else {
    return std::nullopt;
  }
  TiffStructure structure(std::move(source), little);
  std::set<std::uint64_t> seen;
  // The first IFD offset is the 4-byte value at byte 4. A zero there ends the loop at once and
  // leaves no directories.
  std::uint64_t position = structure.read(4, 4);
  for (int chainIndex = 0; position != 0; ++chainIndex) {
    // A next-offset that points back to an earlier chain directory is caught here, before that
    // directory is read again.
    if (!seen.insert(position).second) throw TiffFormatError("TIFF directory loop");
    structure.readIfd(position, chainIndex, /*depth=*/0);
    // The offset of the next directory follows the entries.
    const std::uint64_t count = structure.read(position, 2);
    // Each entry takes 12 bytes after the 2-byte count. A directory at 8 with 10 entries has its
    // next offset at 8 + 2 + 120 = 130.
    position = structure.read(position + 2 + 12 * count, 4);
  }
  return structure;
}

// Assembles up to 8 bytes in file order. For little-endian data the last byte is shifted in first,
// so the bytes 0x34 0x12 give 0x1234.
std::uint64_t TiffStructure::read(std::uint64_t position, unsigned size) const {
  unsigned char bytes[8];
  if (size > sizeof bytes || !source_(position, size, bytes))
    throw TiffFormatError("TIFF offset outside the file");
  std::uint64_t value = 0;
  for (unsigned i = 0; i < size; ++i) {
    const unsigned char b = little_ ? bytes[size - 1 - i] : bytes[i];
    value = (value << 8) | b;
  }
  return value;
}

void TiffStructure::readIfd(std::uint64_t position, int chainIndex, int depth) {
  // Chain directories and sub-IFDs are counted together, so recursion cannot push the total past
  // the cap.
  if (ifds_.size() >= kMaxDirectories) throw TiffFormatError("too many TIFF directories");
  // Rejects a sub-IFD offset that names a directory already read, including its own parent.
  for (const TiffIfd& known : ifds_)
    if (known.position == position) throw TiffFormatError("TIFF directory loop");
  const auto count = static_cast<std::uint32_t>(read(position, 2));
  // A directory with no entries is treated as broken, not as empty.
  if (count == 0 || count > kMaxEntriesPerDirectory)
    throw TiffFormatError("bad TIFF directory entry count");
  TiffIfd ifd;
  ifd.position = position;
  ifd.chainIndex = chainIndex;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t at = position + 2 + 12 * static_cast<std::uint64_t>(i);
    TiffEntry entry;
    const auto tag = static_cast<std::uint16_t>(read(at, 2));
    entry.type = static_cast<std::uint16_t>(read(at + 2, 2));
    entry.count = static_cast<std::uint32_t>(read(at + 4, 4));
    // Values of at most 4 bytes sit in the entry's last field; otherwise that field holds their
    // offset. Two SHORTs (4 bytes) are inline, three are not.
    const std::uint64_t bytes = static_cast<std::uint64_t>(_typeSize(entry.type)) * entry.count;
    entry.valuePosition = bytes <= 4 ? at + 8 : read(at + 8, 4);
    // When a tag repeats, emplace keeps the first entry.
    ifd.entries.emplace(tag, entry);
  }
  // The directory is stored before its sub-IFDs are read. The list therefore has each parent
  // before its children, and the loop check above can see it.
  ifds_.push_back(ifd);
  if (depth >= kMaxSubIfdDepth) return;
  // The offsets are copied into a vector before any recursive call. Those calls may reallocate
  // ifds_ and would otherwise invalidate the reference from back().
  for (std::uint64_t sub : integers(ifds_.back(), tiff_tags::subIfds, kMaxSubIfdsRead)) {
    // Sub-IFDs get chainIndex -1, and their own next-offset chain is not followed.
    if (sub != 0) readIfd(sub, -1, depth + 1);
  }
}

std::vector<std::uint64_t> TiffStructure::integers(const TiffIfd& ifd, std::uint16_t tag) const {
  return integers(ifd, tag, kMaxValuesRead);
}

std::vector<std::uint64_t> TiffStructure::integers(const TiffIfd& ifd, std::uint16_t tag,
                                                   std::uint32_t maxCount) const {
  std::vector<std::uint64_t> values;
  const auto found = ifd.entries.find(tag);
  if (found == ifd.entries.end() || !_isInteger(found->second.type)) return values;
  const TiffEntry& entry = found->second;
  const unsigned size = _typeSize(entry.type);
  // A large count is clamped, and values beyond maxCount are silently dropped.
  const std::uint32_t count = std::min(entry.count, maxCount);
  values.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i)
    values.push_back(read(entry.valuePosition + static_cast<std::uint64_t>(i) * size, size));
  return values;
}

std::optional<std::uint64_t> TiffStructure::integer(const TiffIfd& ifd, std::uint16_t tag) const {
  const auto found = ifd.entries.find(tag);
  // Only the first value is read. A zero count yields nothing rather than whatever inline bytes
  // are present.
  if (found == ifd.entries.end() || !_isInteger(found->second.type) || found->second.count == 0)
    return std::nullopt;
  return read(found->second.valuePosition, _typeSize(found->second.type));
}

std::vector<double> TiffStructure::reals(const TiffIfd& ifd, std::uint16_t tag) const {
  std::vector<double> values;
  const auto found = ifd.entries.find(tag);
  if (found == ifd.entries.end()) return values;
  const TiffEntry& entry = found->second;
  if (_isInteger(entry.type)) {
    for (std::uint64_t v : integers(ifd, tag)) values.push_back(static_cast<double>(v));
    return values;
  }
  // Only RATIONAL (5) and SRATIONAL (10) are decoded here; FLOAT and DOUBLE give an empty result.
  if (entry.type != 5 && entry.type != 10) return values;
  const std::uint32_t count = std::min(entry.count, kMaxValuesRead);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t at = entry.valuePosition + 8 * static_cast<std::uint64_t>(i);
    auto numerator = static_cast<std::uint32_t>(read(at, 4));
    auto denominator = static_cast<std::uint32_t>(read(at + 4, 4));
    // SRATIONAL halves are reinterpreted as signed, so 0xFFFFFFFF over 2 gives -0.5. A zero
    // denominator yields 0.0 for either type.
    if (entry.type == 10) {
      values.push_back(denominator == 0
                           ? 0.0
                           : static_cast<double>(static_cast<std::int32_t>(numerator)) /
                                 static_cast<std::int32_t>(denominator));
    } else {
      values.push_back(denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator);
    }
  }
  return values;
}

}  // namespace qor::raw::detail

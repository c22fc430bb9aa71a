// The level hash model file: load and write.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <locale>
#include <stdexcept>

#include "qor/algorithms/mapping/bitcodes/LevelHash.hpp"

namespace qor::algorithms::mapping::bitcodes {

namespace {

// A big-endian build fails here rather than reading byte-swapped floats.
static_assert(std::endian::native == std::endian::little,
              "model files hold little-endian floats, written and read as they lie in memory");

// Caps each row at 65535 thresholds and keeps the level shift in load defined.
constexpr unsigned MAX_BITS_PER_DIMENSION = 16;

std::string _quoted(std::string const& path) { return "\"" + path + "\""; }

// Every load error carries the same prefix and ends with a period and a newline.
[[noreturn]] void _refuse(std::string const& what) {
  throw std::runtime_error("LevelHash::load() - " + what + ".\n");
}

// "#" and an unsigned decimal number, nothing else.
bool _readCount(std::string const& line, unsigned& count) {
  // "#" alone is refused; from_chars accepts no sign or whitespace, and the whole rest must be
  // digits, so a trailing carriage return also refuses.
  if (line.size() < 2 || line[0] != '#') return false;
  char const* const end = line.data() + line.size();
  auto const [at, error] = std::from_chars(line.data() + 1, end, count);
  return error == std::errc() && at == end;
}

// "#" and a signed number, read as strtol reads it with base 0 (a leading
// "0x" is hexadecimal, a leading 0 octal), nothing else.
bool _readLength(std::string const& line, long& length) {
  // strtol skips leading whitespace and accepts a sign; out-of-range values saturate and are then
  // refused by the range check after the header.
  if (line.size() < 2 || line[0] != '#') return false;
  char* end = nullptr;
  length = std::strtol(line.c_str() + 1, &end, 0);
  // Requires at least one character consumed and nothing left after the number.
  return end == line.c_str() + line.size() && end != line.c_str() + 1;
}

std::vector<std::vector<float>> _readRows(std::istream& in, std::size_t rows, std::size_t length) {
  // Rows are zero-filled first; a short read leaves the stream failed, and load checks that.
  std::vector<std::vector<float>> values(rows, std::vector<float>(length));
  for (auto& row : values) {
    in.read(reinterpret_cast<char*>(row.data()),
            static_cast<std::streamsize>(row.size() * sizeof(float)));
  }
  return values;
}

void _writeRows(std::ostream& out, std::vector<std::vector<float>> const& rows) {
  for (auto const& row : rows) {
    // Float rows are written in memory order with no separators; the row lengths come from the
    // header.
    out.write(reinterpret_cast<char const*>(row.data()),
              static_cast<std::streamsize>(row.size() * sizeof(float)));
  }
}

}  // namespace

// Everything is built in locals and the members are assigned only at the end, so any refusal
// leaves the previous model in place.
void LevelHash::load(std::string const& modelFile) {
  std::ifstream in(modelFile, std::ios::binary);
  if (!in) {
    _refuse("Could not open file " + _quoted(modelFile));
  }
  std::string line;
  std::getline(in, line);  // the mapper's name, not compared

  unsigned counts[3] = {0, 0, 0};  // bits, bits per dimension, dimensions
  for (int i = 0; i < 3; ++i) {
    if (!std::getline(in, line) || !_readCount(line, counts[i])) {
      _refuse("Header line " + std::to_string(i + 2) + " of file " + _quoted(modelFile) +
              " is not \"#\" and a number");
    }
  }
  long length = 0;
  if (!std::getline(in, line) || !_readLength(line, length)) {
    _refuse("Header line 5 of file " + _quoted(modelFile) + " is not \"#\" and a number");
  }
  auto const [bits, bitsPerDimension, dimensions] = counts;
  // Example: 32 bits at 2 bits per dimension allow at most 16 dimensions (17 need 34 bits); the
  // product is taken in 64 bits so that large counts cannot wrap.
  if (bitsPerDimension == 0 || bitsPerDimension > MAX_BITS_PER_DIMENSION || dimensions == 0 ||
      bits % 8 != 0 || static_cast<std::uint64_t>(dimensions) * bitsPerDimension > bits) {
    _refuse(std::to_string(dimensions) + " dimensions of " + std::to_string(bitsPerDimension) +
            " bits do not make a code of " + std::to_string(bits) + " bits in file " +
            _quoted(modelFile));
  }
  // The upper bound is what descriptorLength reports in 32 bits.
  if (length <= 0 || length > std::numeric_limits<std::int32_t>::max()) {
    _refuse("The descriptor length must be above 0 in file " + _quoted(modelFile));
  }

  // Both blocks must be there before anything is allocated for them.
  std::size_t const descriptorLength = static_cast<std::size_t>(length);
  // One fewer threshold than levels, e.g. 3 for 2 bits per dimension.
  std::size_t const thresholdsPerRow = (std::size_t{1} << bitsPerDimension) - 1;
  std::uint64_t const values =
      static_cast<std::uint64_t>(dimensions) * (descriptorLength + thresholdsPerRow);
  std::streamoff const start = in.tellg();
  in.seekg(0, std::ios::end);
  std::streamoff const size = in.tellg();
  in.seekg(start);
  // A failed tellg gives -1 and is refused here, so an oversized header cannot trigger a huge
  // allocation.
  if (start < 0 || size < start ||
      static_cast<std::uint64_t>(size - start) / sizeof(float) < values) {
    _refuse("File " + _quoted(modelFile) + " is shorter than its header promises");
  }
  auto projection = _readRows(in, dimensions, descriptorLength);
  auto thresholds = _readRows(in, dimensions, thresholdsPerRow);
  if (!in) {
    _refuse("File " + _quoted(modelFile) + " is shorter than its header promises");
  }
  // A projection or threshold that is not a finite number gives every
  // descriptor the same level in that dimension, whatever it holds.
  for (auto const* rows : {&projection, &thresholds}) {
    for (auto const& row : *rows) {
      if (!std::all_of(row.begin(), row.end(), [](float v) { return std::isfinite(v); })) {
        _refuse("File " + _quoted(modelFile) + " holds a value that is not a finite number");
      }
    }
  }

  // Kept in step with setParameters, except that the level count needs no % 32 since
  // bitsPerDimension is at most 16.
  numberOfBits_ = bits;
  bitsPerDimension_ = bitsPerDimension;
  numberOfDimensions_ = dimensions;
  codeBytes_ = bits / 8;
  numberOfLevels_ = 1u << bitsPerDimension;
  projection_ = std::move(projection);
  thresholds_ = std::move(thresholds);
}

void LevelHash::write(std::string const& modelFile) const {
  // The length line below is taken from the first projection row, so a model must exist.
  if (projection_.empty()) {
    throw std::runtime_error("LevelHash::write - no model to write to " + modelFile);
  }
  std::ofstream out(modelFile, std::ios::binary | std::ios::trunc);
  if (!out) {
    // An open failure is only reported on standard error; the caller gets no exception.
    std::cerr << "LevelHash::write - Could not open file " << modelFile << std::endl;
    return;
  }
  // Integers as plain digits, whatever the global locale's grouping.
  out.imbue(std::locale::classic());
  // Same header layout that load reads: name, bits, bits per dimension, dimensions, descriptor
  // length, then the projection rows and the threshold rows.
  out << name_ << '\n'
      << '#' << numberOfBits_ << '\n'
      << '#' << bitsPerDimension_ << '\n'
      << '#' << numberOfDimensions_ << '\n'
      << '#' << projection_.front().size() << '\n';
  _writeRows(out, projection_);
  _writeRows(out, thresholds_);
}

}  // namespace qor::algorithms::mapping::bitcodes

#include "qor/algorithms/face/LandmarkModelFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <istream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "qor/algorithms/face/FaceAligner.hpp"

namespace qor::algorithms::face {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;

// The only version dlib::shape_predictor writes and reads.
constexpr int kVersion = 1;

std::string _decimal(std::uint64_t value) { return std::to_string(value); }

std::string _because(int error) { return " (" + std::generic_category().message(error) + ")"; }

// The most a model may ask of a fit and of the start, ten times the shipped
// 68-part model's (Debian's libdlib-data: 15 cascades of 500 trees, each of 15
// splits and 16 leaves, 500 features per cascade), so that a model that
// passes costs a fit and the start at most about ten times what that one
// does; a 194-part model trained the same way needs about three times its
// values and passes. A cascade costs every fit a transform of its shape and
// its features, a tree a descent and the adding of a leaf to the shape; the
// start holds every split and leaf.
struct Bound {
  std::uint64_t most;
  char const* items;
  char const* holder;
};
constexpr Bound kMostParts{1'000, "parts", "a model"};          // 68; a fit allocates its shape
constexpr Bound kMostCascades{150, "cascades", "a model"};      // 15
constexpr Bound kMostFeatures{5'000, "features", "a cascade"};  // 500; allocated at every fit
constexpr Bound kMostTrees{75'000, "trees", "a model"};         // 7,500
constexpr Bound kMostValuesAdded{10'200'000, "values a fit adds", "a model"};  // 7,500 × 136
constexpr Bound kMostLeaves{1'200'000, "leaves", "a model"};  // 120,000; the splits are fewer
constexpr Bound kMostLeafValues{163'200'000, "leaf values", "a model"};  // 120,000 × 136: 65 MB

// The face plug-ins read a fit's points by their place in the 68-point
// layout, up to the last of the right eye (the aligner's jaw and eye line,
// the segmenter's eye regions; the taggers outline whatever points there
// are). dlib reads a model of fewer parts, such as its 5-point one, and
// every photo with a face then fails at its alignment.
constexpr std::uint64_t kLeastParts = landmark::THROUGH_EYES;

// The values a float of the model may take; none that is not a finite number.
struct Span {
  float least;
  float most;
};
// A split's threshold is compared with the difference of two pixels'
// intensities: any finite number is one.
constexpr Span kFinite{-std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
// The initial shape is in coordinates of the face box ((0, 0) its top left,
// (1, 1) its bottom right), and every fit starts from it; the shipped model's
// values lie within 0.03 and 1.07, a trained shape's about the box. A value a
// whole box away from it is no face's shape and moves the regions derived
// from a fit off the face; a box's width either side leaves room for any
// trained shape.
constexpr Span kShapeSpan{-1.0f, 2.0f};
// A leaf moves the shape's points and a delta places a feature off a part,
// both in box units (the shipped model's below 0.061 and 0.19). dlib turns
// a fitted point into whole pixels with static_cast<long>(std::floor(x +
// 0.5)) (dlib/geometry/vector.h), undefined beyond long's range: within
// 1e6, the points of a fit over at most kMostTrees trees stay within 7.5e10
// box units, in range for any box narrower than 1e8 pixels.
constexpr Span kShiftSpan{-1e6f, 1e6f};

bool _within(float value, Span span) { return value >= span.least && value <= span.most; }

// A float of dlib's binary form as dlib makes it (dlib/float_details.h): the
// mantissa times two to the exponent, as a float, so that a large exponent
// overflows to infinity; the exponent 32000 stands for infinity, 32001 for
// minus infinity and those above for NaN.
float _binaryFloat(std::int64_t mantissa, std::int16_t exponent) {
  constexpr std::int16_t kInfinity = 32000;
  auto const rounded = static_cast<float>(mantissa);
  // Scaled as a double, the float's 24 bits lose nothing for these
  // exponents, and the one rounding to float is the one std::ldexp makes:
  // the same value, at a fraction of its cost over the model's 16 million
  // floats.
  if (exponent >= -1000 && exponent <= 900) {
    auto const scale = std::bit_cast<double>(static_cast<std::uint64_t>(exponent + 1023) << 52);
    return static_cast<float>(static_cast<double>(rounded) * scale);
  }
  if (exponent < kInfinity) return std::ldexp(rounded, exponent);
  if (exponent == kInfinity) return std::numeric_limits<float>::infinity();
  if (exponent == kInfinity + 1) return -std::numeric_limits<float>::infinity();
  return std::numeric_limits<float>::quiet_NaN();
}

// An integer of dlib's form (see Walk::integer) from its control byte and
// magnitude: negated when the control byte says so and T is signed.
template <typename T>
T _integerValue(unsigned control, std::uint64_t magnitude) {
  if (std::is_signed_v<T> && (control & 0x80u) != 0) magnitude = 0 - magnitude;
  return static_cast<T>(magnitude);
}

// The `size` bytes at `bytes`, least significant first.
std::uint64_t _magnitude(char const* bytes, unsigned size) {
  std::uint64_t value = 0;
  for (unsigned i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

// The model file as a stream buffer over chunks read from it: the walk takes
// its bytes straight from the chunk, and a float in dlib's text form is read
// by an istream on it, as dlib reads one.
class ChunkedFile final : public std::streambuf {
 public:
  explicit ChunkedFile(std::string const& path) : chunk_(new char[kChunk]) {
    do {
      fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
      int const error = errno;
      throw std::runtime_error("it cannot be opened" + _because(error));
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
      ::close(fd_);
      throw std::runtime_error("it is not a regular file");
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
    setg(chunk_.get(), chunk_.get(), chunk_.get());
  }
  ~ChunkedFile() override { ::close(fd_); }
  ChunkedFile(ChunkedFile const&) = delete;
  ChunkedFile& operator=(ChunkedFile const&) = delete;

  std::uint64_t offset() const { return start_ + static_cast<std::uint64_t>(gptr() - eback()); }
  // The bytes after the read position, by the size the file had when opened.
  std::uint64_t left() const { return size_ > offset() ? size_ - offset() : 0; }

  // Passes over up to `count` floats of dlib's binary form (see
  // Walk::real) that lie whole in the chunk, are well formed and lie within
  // `span`; returns how many. The model is mostly such floats: this keeps
  // the walk quick.
  std::uint64_t skipBinaryFloats(std::uint64_t count, Span span) {
    constexpr std::ptrdiff_t kLongest = 1 + 8 + 1 + 2;
    char const* next = gptr();
    char const* const end = egptr();
    std::uint64_t skipped = 0;
    for (; skipped < count && end - next >= kLongest; ++skipped) {
      auto const mantissa = static_cast<unsigned char>(next[0]);
      unsigned const mantissaSize = mantissa & 0x0Fu;
      if ((mantissa & 0x70u) != 0 || mantissaSize == 0 || mantissaSize > 8) break;
      char const* const exponentAt = next + 1 + mantissaSize;
      auto const exponent = static_cast<unsigned char>(exponentAt[0]);
      unsigned const exponentSize = exponent & 0x0Fu;
      if (exponentSize == 0 || exponentSize > 2) break;
      float const value = _binaryFloat(
          _integerValue<std::int64_t>(mantissa, _magnitude(next + 1, mantissaSize)),
          _integerValue<std::int16_t>(exponent, _magnitude(exponentAt + 1, exponentSize)));
      if (!_within(value, span)) break;
      next = exponentAt + 1 + exponentSize;
    }
    gbump(static_cast<int>(next - gptr()));
    return skipped;
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    start_ += static_cast<std::uint64_t>(egptr() - eback());
    ssize_t got = 0;
    do {
      got = ::read(fd_, chunk_.get(), kChunk);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      int const error = errno;
      throw std::runtime_error("reading failed at byte " + _decimal(start_) + _because(error));
    }
    setg(chunk_.get(), chunk_.get(), chunk_.get() + got);
    return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
  }

 private:
  std::unique_ptr<char[]> chunk_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t start_ = 0;  // the offset of the chunk's first byte
};

// The item being read, for the messages.
enum class Part {
  version,
  shape,
  forests,
  forest,
  tree,
  split,
  leaf,
  anchorLists,
  anchors,
  anchor,
  deltaLists,
  deltas,
  delta
};

struct Where {
  Part part = Part::version;
  std::uint64_t cascade = 0;
  std::uint64_t tree = 0;
  std::uint64_t item = 0;  // split, leaf, anchor index or delta
};

std::string _name(Where const& where) {
  std::string const cascade = "cascade " + _decimal(where.cascade);
  std::string const tree = "tree " + _decimal(where.tree) + " of " + cascade;
  switch (where.part) {
    case Part::version:
      return "the version";
    case Part::shape:
      return "the initial shape";
    case Part::forests:
      return "the forests";
    case Part::forest:
      return "the forest of " + cascade;
    case Part::tree:
      return tree;
    case Part::split:
      return "split " + _decimal(where.item) + " of " + tree;
    case Part::leaf:
      return "leaf " + _decimal(where.item) + " of " + tree;
    case Part::anchorLists:
      return "the anchor index lists";
    case Part::anchors:
      return "the anchor indices of " + cascade;
    case Part::anchor:
      return "anchor index " + _decimal(where.item) + " of " + cascade;
    case Part::deltaLists:
      return "the delta lists";
    case Part::deltas:
      return "the deltas of " + cascade;
    case Part::delta:
      return "delta " + _decimal(where.item) + " of " + cascade;
  }
  return "the model";
}

[[noreturn]] void _fail(std::string const& text) { throw std::runtime_error(text); }

// The split to name when a cascade's splits compare more features than it
// has: the first one of `cascade` whose index is `features` or more.
struct SplitSearch {
  std::uint64_t cascade;
  std::uint64_t features;
};

// One walk over the file, in the order dlib's deserialize of a
// shape_predictor reads it: version, initial shape, forests (per cascade its
// trees, per tree its splits and leaves), anchor indices and deltas (per
// cascade a list).
class Walk {
 public:
  explicit Walk(std::string const& path, std::optional<SplitSearch> search = std::nullopt)
      : path_(path), file_(path), search_(search) {}

  LandmarkModelLayout run() {
    LandmarkModelLayout layout;
    layout.parts = header();
    layout.cascades = forests(2 * layout.parts);
    layout.trees = trees_;
    anchors(layout.parts, layout.cascades);
    deltas(layout.cascades);
    layout.bytes = file_.offset();
    return layout;
  }

 private:
  // Returns the number of parts.
  std::uint64_t header() {
    where_ = {Part::version};
    int const version = integer<int>();
    if (version != kVersion) {
      _fail("the model at byte 0 is of version " + std::to_string(version) +
            "; dlib reads only version " + std::to_string(kVersion));
    }
    where_ = {Part::shape};
    std::uint64_t const at = file_.offset();
    std::uint64_t const length = columnLength();
    if (length == 0 || length % 2 != 0) {
      _fail("the initial shape at byte " + _decimal(at) + " holds " + _decimal(length) +
            " values; a shape holds two per part, an even number above zero");
    }
    if (length / 2 < kLeastParts) {
      _fail("the initial shape at byte " + _decimal(at) + " holds " + _decimal(length / 2) +
            " parts, fewer than the " + _decimal(kLeastParts) + " the face plug-ins read");
    }
    atMost(length / 2, kMostParts, at, "holds");
    reals(length, kShapeSpan);
    return length / 2;
  }

  // The features a cascade's splits compare are known only at its anchor
  // indices, which dlib reads after all forests: each forest leaves how many
  // its splits need in featuresOf_. A search stops after its cascade.
  std::uint64_t forests(std::uint64_t shapeLength) {
    where_ = {Part::forests};
    std::uint64_t const at = file_.offset();
    std::uint64_t const cascades = count("cascades");
    atMost(cascades, kMostCascades, at, "hold");
    for (std::uint64_t c = 0; c < cascades; ++c) {
      where_ = {Part::forest, c};
      std::uint64_t const forestAt = file_.offset();
      std::uint64_t const forestTrees = count("trees");
      // A cascade without trees leaves the shape as it is, yet costs every
      // fit its transform and features; dlib's training writes none.
      if (forestTrees == 0) {
        _fail(_name(where_) + " at byte " + _decimal(forestAt) +
              " has no trees; every cascade of a trained model has some");
      }
      trees_ += forestTrees;
      atMost(trees_, kMostTrees, forestAt, "brings the model to");
      valuesAdded_ += forestTrees * shapeLength;
      atMost(valuesAdded_, kMostValuesAdded, forestAt, "brings the model to");
      std::uint64_t needed = 0;
      for (std::uint64_t t = 0; t < forestTrees; ++t) {
        needed = std::max(needed, tree(c, t, shapeLength));
      }
      if (search_ && search_->cascade == c) break;
      featuresOf_.push_back(needed);
    }
    return cascades;
  }

  // Returns how many features the tree's splits compare: one more than their
  // largest index.
  std::uint64_t tree(std::uint64_t c, std::uint64_t t, std::uint64_t shapeLength) {
    where_ = {Part::tree, c, t};
    std::uint64_t const splits = count("splits");
    std::uint64_t needed = 0;
    for (std::uint64_t s = 0; s < splits; ++s) {
      where_ = {Part::split, c, t, s};
      std::uint64_t const at = file_.offset();
      std::uint64_t const first = integer<unsigned long>();
      std::uint64_t const second = integer<unsigned long>();
      real(kFinite);  // the threshold
      std::uint64_t const index = std::max(first, second);
      if (search_ && search_->cascade == c && index >= search_->features) {
        _fail(_name(where_) + " at byte " + _decimal(at) + " compares feature " + _decimal(index) +
              "; its cascade has " + _decimal(search_->features) + " features");
      }
      needed = std::max(needed, std::min(index, std::numeric_limits<std::uint64_t>::max() - 1) + 1);
    }
    where_ = {Part::tree, c, t};
    std::uint64_t const at = file_.offset();
    std::uint64_t const leaves = count("leaves");
    // A fit's traversal (impl::regression_tree::operator()) starts at split
    // 0, goes on from split i to 2i + 1 or 2i + 2, and takes the first index
    // past the splits, less their number, as its leaf: any of 0 to `splits`.
    if (leaves <= splits) {
      _fail(_name(where_) + " at byte " + _decimal(at) + " has " + _decimal(leaves) +
            " leaves for its " + _decimal(splits) + " splits; a fit can end in any of " +
            _decimal(splits + 1));
    }
    leaves_ += leaves;
    atMost(leaves_, kMostLeaves, at, "brings the model to");
    leafValues_ += leaves * shapeLength;
    atMost(leafValues_, kMostLeafValues, at, "brings the model to");
    for (std::uint64_t l = 0; l < leaves; ++l) {
      where_ = {Part::leaf, c, t, l};
      std::uint64_t const leafAt = file_.offset();
      std::uint64_t const length = columnLength();
      // A fit adds the leaf to its shape.
      if (length != shapeLength) {
        _fail(_name(where_) + " at byte " + _decimal(leafAt) + " holds " + _decimal(length) +
              " values; the initial shape holds " + _decimal(shapeLength));
      }
      reals(length, kShiftSpan);
    }
    return needed;
  }

  // A fit places the features of a cascade by its anchor indices, as parts
  // of the shape.
  void anchors(std::uint64_t parts, std::uint64_t cascades) {
    where_ = {Part::anchorLists};
    listPerCascade("the anchor index lists", cascades);
    for (std::uint64_t c = 0; c < cascades; ++c) {
      where_ = {Part::anchors, c};
      std::uint64_t const at = file_.offset();
      std::uint64_t const features = count("anchor indices");
      // A cascade without features gives its trees nothing to compare, yet
      // costs every fit its transform; dlib's training writes none.
      if (features == 0) {
        _fail(_name(where_) + " at byte " + _decimal(at) +
              " are none; every cascade of a trained model has features");
      }
      atMost(features, kMostFeatures, at, "place");
      for (std::uint64_t k = 0; k < features; ++k) {
        where_ = {Part::anchor, c, 0, k};
        std::uint64_t const indexAt = file_.offset();
        std::uint64_t const index = integer<unsigned long>();
        if (index >= parts) {
          _fail(_name(where_) + " at byte " + _decimal(indexAt) + " is " + _decimal(index) +
                "; the shape has " + _decimal(parts) + " parts");
        }
      }
      if (features < featuresOf_[c]) locateSplit(c, features);
      featuresOf_[c] = features;
    }
  }

  // A fit takes as many features as a cascade has deltas, each placed by
  // the anchor index of the same number.
  void deltas(std::uint64_t cascades) {
    where_ = {Part::deltaLists};
    listPerCascade("the delta lists", cascades);
    for (std::uint64_t c = 0; c < cascades; ++c) {
      where_ = {Part::deltas, c};
      std::uint64_t const listAt = file_.offset();
      std::uint64_t const length = count("deltas");
      if (length != featuresOf_[c]) {
        _fail(_name(where_) + " at byte " + _decimal(listAt) + " are " + _decimal(length) +
              "; its anchor indices are " + _decimal(featuresOf_[c]));
      }
      for (std::uint64_t k = 0; k < length; ++k) {
        where_ = {Part::delta, c, 0, k};
        real(kShiftSpan);
        real(kShiftSpan);
      }
    }
  }

  // The count of a vector of lists, one per cascade.
  void listPerCascade(char const* lists, std::uint64_t cascades) {
    std::uint64_t const at = file_.offset();
    std::uint64_t const counted = count("cascades");
    if (counted != cascades) {
      _fail(std::string(lists) + " at byte " + _decimal(at) + " are for " + _decimal(counted) +
            " cascades; the forests are for " + _decimal(cascades));
    }
  }

  [[noreturn]] void locateSplit(std::uint64_t cascade, std::uint64_t features) {
    Walk search(path_, SplitSearch{cascade, features});
    search.forests(2 * search.header());
    _fail("a split of cascade " + _decimal(cascade) + " compares a feature beyond its " +
          _decimal(features) +
          ", and is not there when read again: the file changed while it was read");
  }

  // Refuses the item being read, which starts at byte `at`, when `value` is
  // above the bound: "<item> at byte <at> <says> <value> <items>, ...".
  void atMost(std::uint64_t value, Bound const& bound, std::uint64_t at, char const* says) const {
    if (value <= bound.most) return;
    _fail(_name(where_) + " at byte " + _decimal(at) + " " + says + " " + _decimal(value) + " " +
          bound.items + ", more than the " + _decimal(bound.most) + " " + bound.holder +
          " may have");
  }

  // A std::vector's length (dlib/serialize.h): an unsigned long before its
  // items. Each item takes a byte at least, so a count larger than the bytes
  // left is not the file's.
  std::uint64_t count(char const* items) {
    std::uint64_t const at = file_.offset();
    std::uint64_t const value = integer<unsigned long>();
    if (value > file_.left()) {
      _fail(_decimal(value) + " " + items + " counted at byte " + _decimal(at) + " for " +
            _name(where_) + ", more than the " + _decimal(file_.left()) + " bytes left");
    }
    return value;
  }

  // The length of a dlib::matrix<float, 0, 1> (dlib/matrix/matrix.h): rows
  // and columns as longs, both negated by dlib's writer (either negative
  // flips both back), before the values.
  std::uint64_t columnLength() {
    std::uint64_t const at = file_.offset();
    long rows = integer<long>();
    long columns = integer<long>();
    if (rows < 0 || columns < 0) {
      rows = _negated(rows);
      columns = _negated(columns);
    }
    if (columns != 1) {
      _fail(_name(where_) + " at byte " + _decimal(at) + " has " + std::to_string(columns) +
            " columns; it is a column");
    }
    if (rows < 0) {
      _fail(_name(where_) + " at byte " + _decimal(at) + " has " + std::to_string(rows) + " rows");
    }
    auto const values = static_cast<std::uint64_t>(rows);
    if (values > file_.left()) {
      _fail(_decimal(values) + " values counted at byte " + _decimal(at) + " for " + _name(where_) +
            ", more than the " + _decimal(file_.left()) + " bytes left");
    }
    return values;
  }

  // A column's `values` floats, each within `span`.
  void reals(std::uint64_t values, Span span) {
    for (std::uint64_t r = 0; r < values;) {
      std::uint64_t const skipped = file_.skipBinaryFloats(values - r, span);
      r += skipped;
      if (skipped == 0) {
        real(span);
        ++r;
      }
    }
  }

  static long _negated(long value) {
    return static_cast<long>(0UL - static_cast<unsigned long>(value));
  }

  // An integer as dlib writes it (dlib/serialize.h, pack_int): a control
  // byte whose low four bits give how many bytes of magnitude follow, least
  // significant first, 1 to sizeof(T); its top bit marks a negative value of
  // a signed type and makes an unsigned one invalid; bits 0x70 are not
  // looked at.
  template <typename T>
  T integer() {
    std::uint64_t const at = file_.offset();
    int const control = byte();
    unsigned const size = static_cast<unsigned>(control) & (std::is_signed_v<T> ? 0x0Fu : 0x8Fu);
    if (size == 0 || size > sizeof(T)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned>(control));
      _fail("the number at byte " + _decimal(at) + " in " + _name(where_) +
            " is not one dlib reads (control byte " + hex + ")");
    }
    std::uint64_t magnitude = 0;
    for (unsigned i = 0; i < size; ++i) {
      magnitude |= static_cast<std::uint64_t>(byte()) << (8 * i);
    }
    return _integerValue<T>(static_cast<unsigned>(control), magnitude);
  }

  // A float (dlib/serialize.h, deserialize_floating_point): its mantissa
  // (int64) and exponent (int16) as integers when the first byte has none of
  // the bits 0x70, which dlib's writer never sets in a control byte and every
  // character of the text form has; else dlib's old text form. Refuses a
  // value that is not a finite number or lies outside `span`.
  void real(Span span) {
    std::uint64_t const at = file_.offset();
    int const first = file_.sgetc();
    if (first == std::char_traits<char>::eof()) endOfFile();
    float value = 0.0f;
    if ((first & 0x70) == 0) {
      auto const mantissa = integer<std::int64_t>();
      value = _binaryFloat(mantissa, integer<std::int16_t>());
    } else {
      value = textReal();
    }
    if (_within(value, span)) return;
    std::string const is =
        "the number at byte " + _decimal(at) + " in " + _name(where_) + " is " + _shown(value);
    if (!std::isfinite(value)) _fail(is + ", not a finite number");
    _fail(is + "; its values lie within " + _shown(span.least) + " and " + _shown(span.most));
  }

  // The shortest text that reads back as `value`, whatever the locale.
  static std::string _shown(float value) {
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
  }

  // dlib's old text form (old_deserialize_floating_point): "inf", "ninf" or
  // "NaN", of which only the first letter is looked at, or a number as an
  // istream without format flags reads it; then a space.
  float textReal() {
    std::uint64_t const at = file_.offset();
    std::istream text(&file_);
    // A read error of the file keeps its own text rather than pass for a
    // number dlib does not read.
    text.exceptions(std::ios::badbit);
    text.flags(std::ios::fmtflags(0));
    int const first = text.peek();
    float value = 0.0f;
    int letters = 0;
    if (first == 'i') {
      value = std::numeric_limits<float>::infinity();
      letters = 3;
    } else if (first == 'n') {
      value = -std::numeric_limits<float>::infinity();
      letters = 4;
    } else if (first == 'N') {
      value = std::numeric_limits<float>::quiet_NaN();
      letters = 3;
    } else {
      text >> value;
    }
    for (int i = 0; i < letters; ++i) text.get();
    if (text.get() != ' ') {
      if (text.eof()) endOfFile();
      _fail("the number at byte " + _decimal(at) + " in " + _name(where_) +
            " is in neither of dlib's forms");
    }
    return value;
  }

  int byte() {
    int const value = file_.sbumpc();
    if (value == std::char_traits<char>::eof()) endOfFile();
    return value;
  }

  [[noreturn]] void endOfFile() const {
    _fail("the file ends at byte " + _decimal(file_.offset()) + ", in " + _name(where_));
  }

  std::string const& path_;
  ChunkedFile file_;
  std::optional<SplitSearch> const search_;
  Where where_;
  // Per cascade read: the features its splits need, then the features its
  // anchor indices place.
  std::vector<std::uint64_t> featuresOf_;
  // Over the cascades read, for the bounds.
  std::uint64_t trees_ = 0;
  std::uint64_t valuesAdded_ = 0;
  std::uint64_t leaves_ = 0;
  std::uint64_t leafValues_ = 0;
};

}  // namespace

LandmarkModelLayout walkLandmarkModelFile(std::string const& path) { return Walk(path).run(); }

}  // namespace qor::algorithms::face

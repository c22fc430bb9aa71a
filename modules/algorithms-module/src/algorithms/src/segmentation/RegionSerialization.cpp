#include "qor/algorithms/segmentation/RegionSerialization.hpp"

#include <algorithm>
#include <cmath>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/io/ios_state.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>

namespace qor::algorithms::segmentation {

namespace {

// Every stored region carries this archive version in its header, whatever
// library wrote it, so that older readers accept the text.
constexpr char const* STORED_ARCHIVE_VERSION = "12";
// Offset of the version in "22 serialization::archive <version> ...".
constexpr std::size_t ARCHIVE_VERSION_OFFSET = 26;
// Newest archive version whose text form is known to equal the stored form.
constexpr int NEWEST_KNOWN_ARCHIVE_VERSION = 19;

// The library reads newer class versions without complaint; a region written
// by a newer layout cannot be read field by field, so it is refused.
template <class Archive>
void _checkClassVersion(unsigned int version) {
  if constexpr (Archive::is_loading::value) {
    if (version > 0) {
      throw boost::archive::archive_exception(
          boost::archive::archive_exception::unsupported_class_version);
    }
  }
}

// The archive formats numbers with the stream's locale; the stored form is
// always that of the classic locale, whatever the process's global locale
// is. The caller's locale is put back afterwards.
template <class Region>
void _write(std::ostream& stream, Region const& region) {
  boost::io::ios_locale_saver const saver(stream, std::locale::classic());
  boost::archive::text_oarchive archive(stream);
  archive << region;
}

bool _finite(RegionPoint const& point) {
  return std::isfinite(point.first) && std::isfinite(point.second);
}

// The archive writes a non-finite float as "nan" or "inf", which no reader
// accepts: such a region would be stored and then break every later read of
// its photo's regions, so it is refused before it is written.
bool _hasFiniteGeometry(ImageRegion const& region) {
  if (auto const* rectangle = dynamic_cast<RectangularImageRegion const*>(&region)) {
    return _finite(rectangle->getCenter()) && std::isfinite(rectangle->getWidth()) &&
           std::isfinite(rectangle->getHeight()) && std::isfinite(rectangle->getAngle());
  }
  if (auto const* circle = dynamic_cast<CircularImageRegion const*>(&region)) {
    return _finite(circle->getCenter()) && std::isfinite(circle->getRadius());
  }
  if (auto const* polygon = dynamic_cast<PolygonalImageRegion const*>(&region)) {
    std::vector<RegionPoint> const points = polygon->getPolygon();
    return std::all_of(points.begin(), points.end(),
                       [](RegionPoint const& point) { return _finite(point); });
  }
  if (auto const* face = dynamic_cast<FaceImageRegion const*>(&region)) {
    return _finite(face->getCenter()) && std::isfinite(face->getWidth()) &&
           std::isfinite(face->getHeight()) && std::isfinite(face->getAngle()) &&
           _finite(face->getLeftEyeCenter()) && std::isfinite(face->getLeftEyeWidth()) &&
           std::isfinite(face->getLeftEyeHeight()) && std::isfinite(face->getLeftEyeAngle()) &&
           _finite(face->getRightEyeCenter()) && std::isfinite(face->getRightEyeWidth()) &&
           std::isfinite(face->getRightEyeHeight()) && std::isfinite(face->getRightEyeAngle());
  }
  return true;
}

// The archive reads a string's byte count and a polygon's point count as
// std::size_t and sizes the string or vector from it before reading a single
// element, so a damaged count in a few bytes of text would allocate
// gigabytes. Every counted byte or point takes at least one character of the
// text, so a count larger than the characters still unread cannot belong to a
// valid archive: its extraction fails, which the archive reports as an input
// stream error like any other unreadable number. A negative count, which the
// stream would wrap round to a huge unsigned value, fails the same way. No
// other field of the region archives is read as std::size_t.
class BoundedCountGet final : public std::num_get<char> {
 public:
  BoundedCountGet(std::streambuf& buffer, std::streamoff end) : buffer_(buffer), end_(end) {}

 protected:
  using std::num_get<char>::do_get;

  iter_type do_get(iter_type in, iter_type last, std::ios_base& io, std::ios_base::iostate& err,
                   unsigned long& value) const override {
    in = std::num_get<char>::do_get(in, last, io, err, value);
    _limit(value, err);
    return in;
  }

  iter_type do_get(iter_type in, iter_type last, std::ios_base& io, std::ios_base::iostate& err,
                   unsigned long long& value) const override {
    in = std::num_get<char>::do_get(in, last, io, err, value);
    _limit(value, err);
    return in;
  }

 private:
  void _limit(unsigned long long value, std::ios_base::iostate& err) const {
    if ((err & std::ios_base::failbit) != 0) {
      return;
    }
    // The number's last digit has been consumed, the character after it
    // not yet: the position is where the counted data begins.
    std::streamoff const position = buffer_.pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (position < 0 || position > end_) {
      return;
    }
    if (value > static_cast<unsigned long long>(end_ - position)) {
      err |= std::ios_base::failbit;
    }
  }

  std::streambuf& buffer_;
  std::streamoff end_;
};

// The classic locale, with counts bounded by the end of the stream when the
// stream can tell where it ends (string streams and files can; a pipe cannot,
// and is read unbounded).
std::locale _readingLocale(std::istream& stream) {
  std::streambuf* const buffer = stream.rdbuf();
  if (buffer == nullptr) {
    return std::locale::classic();
  }
  std::streampos const here = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
  if (here == std::streampos(-1)) {
    return std::locale::classic();
  }
  std::streampos const end = buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in);
  buffer->pubseekpos(here, std::ios_base::in);
  if (end == std::streampos(-1)) {
    return std::locale::classic();
  }
  return std::locale(std::locale::classic(), new BoundedCountGet(*buffer, end));
}

template <class Region>
void _read(std::istream& stream, Region& region) {
  boost::io::ios_locale_saver const saver(stream, _readingLocale(stream));
  boost::archive::text_iarchive archive(stream);
  archive >> region;
}

}  // namespace

// --- member serialisation: the field order is the stored token order ----------

template <class Archive>
void ImageRegion::serialize(Archive& archive, unsigned int version) {
  _checkClassVersion<Archive>(version);
  archive& segmenter_;
  archive& localIndex_;
  archive& regionType_;
}

template <class Archive>
void RectangularImageRegion::serialize(Archive& archive, unsigned int version) {
  _checkClassVersion<Archive>(version);
  archive& boost::serialization::base_object<ImageRegion>(*this);
  archive& box_.center;
  archive& box_.width;
  archive& box_.height;
  archive& box_.angle;
}

template <class Archive>
void CircularImageRegion::serialize(Archive& archive, unsigned int version) {
  _checkClassVersion<Archive>(version);
  archive& boost::serialization::base_object<ImageRegion>(*this);
  archive& center_;
  archive& radius_;
}

template <class Archive>
void PolygonalImageRegion::serialize(Archive& archive, unsigned int version) {
  _checkClassVersion<Archive>(version);
  archive& boost::serialization::base_object<ImageRegion>(*this);
  archive& points_;
}

template <class Archive>
void FaceImageRegion::serialize(Archive& archive, unsigned int version) {
  _checkClassVersion<Archive>(version);
  archive& boost::serialization::base_object<ImageRegion>(*this);
  for (detail::OrientedBox* box : {&box_, &leftEye_, &rightEye_}) {
    archive & box->center;
    archive & box->width;
    archive & box->height;
    archive & box->angle;
  }
}

// --- stream operators ---------------------------------------------------------

std::ostream& operator<<(std::ostream& stream, ImageRegion const& region) {
  _write(stream, region);
  return stream;
}

std::ostream& operator<<(std::ostream& stream, RectangularImageRegion const& region) {
  _write(stream, region);
  return stream;
}

std::ostream& operator<<(std::ostream& stream, CircularImageRegion const& region) {
  _write(stream, region);
  return stream;
}

std::ostream& operator<<(std::ostream& stream, PolygonalImageRegion const& region) {
  _write(stream, region);
  return stream;
}

std::ostream& operator<<(std::ostream& stream, FaceImageRegion const& region) {
  _write(stream, region);
  return stream;
}

std::istream& operator>>(std::istream& stream, RectangularImageRegion& region) {
  _read(stream, region);
  return stream;
}

std::istream& operator>>(std::istream& stream, CircularImageRegion& region) {
  _read(stream, region);
  return stream;
}

std::istream& operator>>(std::istream& stream, PolygonalImageRegion& region) {
  _read(stream, region);
  return stream;
}

std::istream& operator>>(std::istream& stream, FaceImageRegion& region) {
  _read(stream, region);
  return stream;
}

// --- stored text --------------------------------------------------------------

namespace detail {

/// Reaches the loading constructors, which only the reader may use.
struct RegionArchiveAccess {
  template <class Region>
  static std::shared_ptr<ImageRegion> load(std::string const& text, std::string const& segmenter,
                                           int localIndex, int globalIndex) {
    std::shared_ptr<Region> region(new Region(segmenter, localIndex, globalIndex));
    std::istringstream stream(text);
    stream >> *region;
    return region;
  }
};

}  // namespace detail

std::string serializeImageRegion(std::shared_ptr<const ImageRegion> const& region) {
  std::stringstream stream;
  if (region) {
    if (!_hasFiniteGeometry(*region)) {
      throw std::runtime_error("could not serialize image region: geometry is not finite!");
    }
    if (auto const* rectangle = dynamic_cast<RectangularImageRegion const*>(region.get())) {
      stream << *rectangle;
    } else if (auto const* circle = dynamic_cast<CircularImageRegion const*>(region.get())) {
      stream << *circle;
    } else if (auto const* polygon = dynamic_cast<PolygonalImageRegion const*>(region.get())) {
      stream << *polygon;
    } else if (auto const* face = dynamic_cast<FaceImageRegion const*>(region.get())) {
      stream << *face;
    } else {
      stream << *region;
    }
  }
  std::string text = stream.str();

  int version = -1;
  if (text.size() >= ARCHIVE_VERSION_OFFSET) {
    try {
      version = std::stoi(text.substr(ARCHIVE_VERSION_OFFSET, 2));
    } catch (std::logic_error const&) {
      version = -1;
    }
  }
  if (version < 0) {
    throw std::runtime_error("could not determine boost serialization::archive class version!");
  }
  if (version > NEWEST_KNOWN_ARCHIVE_VERSION) {
    throw std::runtime_error("invalid boost serialization::archive class version!");
  }
  text.replace(ARCHIVE_VERSION_OFFSET, 2, STORED_ARCHIVE_VERSION);
  return text;
}

std::shared_ptr<ImageRegion> deserializeImageRegion(RegionType const& type, std::string const& text,
                                                    std::string const& segmenter,
                                                    int const& localIndex, int const& globalIndex) {
  switch (type) {
    case RECTANGULAR_REGION:
      return detail::RegionArchiveAccess::load<RectangularImageRegion>(text, segmenter, localIndex,
                                                                       globalIndex);
    case CIRCULAR_REGION:
      return detail::RegionArchiveAccess::load<CircularImageRegion>(text, segmenter, localIndex,
                                                                    globalIndex);
    case POLYGONAL_REGION:
      return detail::RegionArchiveAccess::load<PolygonalImageRegion>(text, segmenter, localIndex,
                                                                     globalIndex);
    case FACE_REGION_0:
    case FACE_REGION_1:
    case FACE_REGION_2:
      return detail::RegionArchiveAccess::load<FaceImageRegion>(text, segmenter, localIndex,
                                                                globalIndex);
    default:
      throw std::runtime_error("invalid region type.");
  }
}

}  // namespace qor::algorithms::segmentation

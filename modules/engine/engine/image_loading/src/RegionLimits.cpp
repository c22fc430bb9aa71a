// The limits on the region a photo is cut to, checked before the cut
// allocates anything.

#include <cmath>
#include <numbers>
#include <optional>

#include "ImageDecoding.hpp"
#include "ImageLoadingTexts.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/raw/ImageLimits.hpp"

namespace qor::tessiv::engine::image_handler::detail {

namespace {

using algorithms::segmentation::FaceImageRegion;
using algorithms::segmentation::RectangularImageRegion;

// How much longer across than the photo the region's picture may be. A crop
// whose corners lie in the photo, straightened by any angle, makes a picture
// no longer across than the photo's diagonal; the tenth leaves room for
// corners a little past the edge, where the picture is padded with zeros.
constexpr double kOverreach = 1.1;

// Pixels that rounding to whole pixels may add to a side.
constexpr double kRounding = 2.0;

// A rectangle or face region: relative centre and size, angle in degrees.
struct Box {
  double cx;
  double cy;
  double width;
  double height;
  double angle;
  bool rotated;
};

template <class Region>
Box _box(Region const& region) {
  return {region.getCenter().first, region.getCenter().second, region.getWidth(),
          region.getHeight(),       region.getAngle(),         region.isRotated()};
}

std::optional<Box> _boxOf(algorithms::segmentation::ImageRegion const& region) {
  if (auto const* rectangle = dynamic_cast<RectangularImageRegion const*>(&region)) {
    return _box(*rectangle);
  }
  if (auto const* face = dynamic_cast<FaceImageRegion const*>(&region)) return _box(*face);
  return std::nullopt;
}

// Width and height of the upright rectangle around `width` x `height` turned
// by the angle whose sine and cosine are given, with room for rounding.
std::pair<double, double> _around(double width, double height, double sine, double cosine) {
  return {width * cosine + height * sine + kRounding, width * sine + height * cosine + kRounding};
}

void _checkPixels(double width, double height) {
  if (width * height > static_cast<double>(raw::kMaxImagePixels)) {
    throw RegionRefused(texts::regionTooManyPixels(width, height, raw::kMaxImagePixels));
  }
}

}  // namespace

void _checkRegionFits(algorithms::segmentation::ImageRegion const& region, int columns, int rows) {
  std::optional<Box> const box = _boxOf(region);
  if (!box) return;
  for (double const value : {box->cx, box->cy, box->width, box->height, box->angle}) {
    if (!std::isfinite(value)) throw RegionRefused(std::string(texts::kRegionNotFinite));
  }
  // A crop block with a negative aspect ratio gives a side below zero,
  // which the cut would take for a picture of no size, or fail on.
  if (box->width < 0.0 || box->height < 0.0) {
    throw RegionRefused(texts::regionNegativeSide(box->width * columns, box->height * rows));
  }
  // Everything in pixels and in double precision: nothing is rounded to an
  // integer (which a far-off value would overflow) before it is known to fit.
  double const width = box->width * columns;
  double const height = box->height * rows;
  if (std::hypot(width, height) > kOverreach * std::hypot(columns, rows) + kRounding) {
    throw RegionRefused(texts::regionTooLarge(width, height, columns, rows));
  }
  double const radians = box->rotated ? box->angle * std::numbers::pi / 180.0 : 0.0;
  double const sine = std::fabs(std::sin(radians));
  double const cosine = std::fabs(std::cos(radians));
  // The cut starts from the upright rectangle around the turned picture.
  auto const [cutWidth, cutHeight] = _around(width, height, sine, cosine);
  double const x = box->cx * columns;
  double const y = box->cy * rows;
  if (x + cutWidth / 2 < -kRounding || x - cutWidth / 2 > columns + kRounding ||
      y + cutHeight / 2 < -kRounding || y - cutHeight / 2 > rows + kRounding) {
    throw RegionRefused(texts::regionOutside(columns, rows));
  }
  // The cut rounds a side down to whole pixels: one under a pixel makes no
  // picture, or fails inside OpenCV, so it is refused here with the others.
  if (width < 1.0 || height < 1.0) {
    throw RegionRefused(texts::regionThinnerThanPixel(width, height));
  }
  _checkPixels(width, height);
  _checkPixels(cutWidth, cutHeight);
  if (box->rotated) {
    // Straightening turns the padded cut into an image around it.
    auto const [turnedWidth, turnedHeight] = _around(cutWidth, cutHeight, sine, cosine);
    _checkPixels(turnedWidth, turnedHeight);
  }
}

}  // namespace qor::tessiv::engine::image_handler::detail

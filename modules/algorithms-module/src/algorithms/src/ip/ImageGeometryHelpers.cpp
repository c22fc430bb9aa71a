/*
 * Helpers for rotated rectangles and image layouts on top of OpenCV, with all angles in degrees.
 * They transform points by a double affine matrix and convert between a rotated rectangle's centre
 * and its upper-left corner. They also draw outlines, remap relative regions under EXIF
 * orientations and fit axis-aligned boxes in a transformed frame. Others cut square tiles across
 * panoramas and build masks from scaled convex hulls. The centre and corner conversions share
 * single-precision sine and cosine and fused multiply-adds, so they undo each other up to float
 * rounding.
 */
#include "qor/algorithms/ip/ImageGeometryHelpers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "qor/algorithms/ip/ImageGeometry.hpp"

namespace qor::algorithms::ip {

namespace {

constexpr double PI = 3.141592653589793;
constexpr float PI_FLOAT = 3.1415927f;

// The sine and cosine of an angle in degrees, in single precision.
std::pair<float, float> _sinCos(float degrees) {
  // PI_FLOAT keeps this conversion in float; the double PI is used by angleFromTransform.
  float const radians = degrees * PI_FLOAT / 180.0f;
  return {std::sin(radians), std::cos(radians)};
}

// A closed range: 0 and 1 themselves count as relative.
bool _isRelative(float value) { return !(value < 0.0f || value > 1.0f); }

}  // namespace

cv::Point transformPoint(cv::Mat_<double> M, cv::Point const& p) {
  return transformPoint<int>(M, p);
}

cv::Point2f transformPoint(cv::Mat_<double> M, cv::Point2f const& p) {
  return transformPoint<float>(M, p);
}

// Both points are rotated by angle about their midpoint, and the absolute differences give the
// size in the rectangle's own frame. With angle 0, points (0, 0) and (4, 2) give centre (2, 1) and
// size 4 x 2.
cv::RotatedRect twoPointsAngleToRotatedRect(cv::Point2f const& p1, cv::Point2f const& p2,
                                            float angle) {
  cv::Point2f const center = p1 + (p2 - p1) * 0.5;
  cv::Mat_<double> const M = cv::getRotationMatrix2D(center, angle, 1.0);
  cv::Point2f const turned1 = transformPoint<float>(M, p1);
  cv::Point2f const turned2 = transformPoint<float>(M, p2);
  return cv::RotatedRect(
      center, cv::Size2f(std::abs(turned2.x - turned1.x), std::abs(turned2.y - turned1.y)), angle);
}

// xScale puts x in the same units as y before rotating, so the angle acts on an undistorted shape.
// Afterwards only the centre's x and the width are scaled back; y and height stay as computed.
cv::RotatedRect twoPointsAngleToRotatedRectRelative(cv::Point2f const& p1, cv::Point2f const& p2,
                                                    float angle, float xScale) {
  cv::RotatedRect rect = twoPointsAngleToRotatedRect(cv::Point2f(p1.x * xScale, p1.y),
                                                     cv::Point2f(p2.x * xScale, p2.y), angle);
  float const inverse = 1.0f / xScale;
  rect.center.x *= inverse;
  rect.size.width *= inverse;
  return rect;
}

cv::Point2f rotatedRectCenterToUpperLeft(float centerX, float centerY, float width, float height,
                                         float angle) {
  // The corner lies at the centre minus half the width along the rotated x axis (c, s) and half
  // the height along the rotated y axis (-s, c). At angle 0 this is (cx - w/2, cy - h/2).
  auto const [s, c] = _sinCos(angle);
  float const halfWidth = width / 2.0f;
  float const halfHeight = height / 2.0f;
  return {std::fma(s, halfHeight, std::fma(-c, halfWidth, centerX)),
          std::fma(-c, halfHeight, std::fma(-s, halfWidth, centerY))};
}

cv::Point2f rotatedRectUpperLeftToCenter(float upperLeftX, float upperLeftY, float width,
                                         float height, float angle) {
  auto const [s, c] = _sinCos(angle);
  float const halfWidth = width / 2.0f;
  float const halfHeight = height / 2.0f;
  return {std::fma(-s, halfHeight, std::fma(c, halfWidth, upperLeftX)),
          std::fma(c, halfHeight, std::fma(s, halfWidth, upperLeftY))};
}

void drawRotatedRect(cv::Mat& image, cv::RotatedRect const& rect, cv::Scalar const& colour,
                     int thickness) {
  std::array<cv::Point2f, 4> corners;
  rect.points(corners.data());
  std::array<cv::Point, 4> rounded;
  // Corners are rounded before drawing so consecutive lines share exact integer end points. The
  // index i + 1 modulo 4 closes the outline from the last corner back to the first.
  for (std::size_t i = 0; i < corners.size(); ++i) {
    // nearbyint rounds in the current mode, which is to nearest, ties to even.
    rounded[i] = cv::Point(static_cast<int>(std::nearbyint(corners[i].x)),
                           static_cast<int>(std::nearbyint(corners[i].y)));
  }
  for (std::size_t i = 0; i < rounded.size(); ++i) {
    cv::line(image, rounded[i], rounded[(i + 1) % rounded.size()], colour, thickness, cv::LINE_8,
             0);
  }
}

void rotateRegionByExifOrientation(cv::RotatedRect& rect, ExifOrientation orientation) {
  // The centre and size must all lie in [0, 1]; rect is rewritten in place.
  if (!_isRelative(rect.center.x) || !_isRelative(rect.center.y) || !_isRelative(rect.size.width) ||
      !_isRelative(rect.size.height)) {
    throw std::invalid_argument(
        "rotateRegionByExifOrientation: rotatedRect must have relative coordinates");
  }
  float const x = rect.center.x;
  float const y = rect.center.y;
  float const w = rect.size.width;
  float const h = rect.size.height;
  float const a = rect.angle;
  // clang-format off
  switch (orientation) {
    // Mirroring orientations flip x or y and negate the angle, and the 180-degree turn keeps it.
    // The four axis-swapping cases also swap width and height. Any other orientation value leaves
    // rect unchanged.
    case ExifOrientation::TOP_RIGHT:    rect = cv::RotatedRect({1 - x, y},     {w, h}, -a); break;
    case ExifOrientation::BOTTOM_RIGHT: rect = cv::RotatedRect({1 - x, 1 - y}, {w, h},  a); break;
    case ExifOrientation::BOTTOM_LEFT:  rect = cv::RotatedRect({x, 1 - y},     {w, h}, -a); break;
    case ExifOrientation::LEFT_TOP:     rect = cv::RotatedRect({y, x},         {h, w}, -a); break;
    case ExifOrientation::RIGHT_TOP:    rect = cv::RotatedRect({1 - y, x},     {h, w},  a); break;
    case ExifOrientation::RIGHT_BOTTOM: rect = cv::RotatedRect({1 - y, 1 - x}, {h, w}, -a); break;
    case ExifOrientation::LEFT_BOTTOM:  rect = cv::RotatedRect({y, 1 - x},     {h, w},  a); break;
    default: break;
  }
  // clang-format on
}

// This reads the rotation angle of the linear part in degrees. For example, M(0,0) = 0 and M(1,0)
// = 1 give 90.
double angleFromTransform(cv::Mat_<double> const& M) {
  return std::atan2(M(1, 0), M(0, 0)) * 180.0 / PI;
}

cv::RotatedRect cvtRectToRotatedRect(cv::Rect_<int> const& box, float angle) {
  return cvtRectToRotatedRect(cv::Rect_<float>(box), angle);
}

// The centre is the middle of the box: (10, 20, 4, 6) becomes centre (12, 23) with size 4 x 6.
cv::RotatedRect cvtRectToRotatedRect(cv::Rect_<float> const& box, float angle) {
  return cv::RotatedRect(cv::Point2f(box.x + box.width * 0.5f, box.y + box.height * 0.5f),
                         box.size(), angle);
}

// The points are mapped into M's frame and boxed there. The box's centre is mapped back through
// the inverse, and the angle is negated, so the rectangle lies in source coordinates with sides
// along M's axes. rowRange(0, 2) lets M be either 2x3 or 3x3.
cv::RotatedRect fitAxisRect(std::vector<cv::Point> const& points, cv::Mat_<double> const& M) {
  std::vector<cv::Point2f> transformed;
  transformed.reserve(points.size());
  for (cv::Point const& p : points) {
    transformed.push_back(
        transformPoint<float>(M, cv::Point2f(static_cast<float>(p.x), static_cast<float>(p.y))));
  }
  double const angle = angleFromTransform(M);
  // cv::boundingRect yields an integer rectangle, so the fitted size is always whole pixels.
  cv::Rect const box = cv::boundingRect(transformed);
  cv::Point2f const center(static_cast<float>(box.x + box.width * 0.5),
                           static_cast<float>(box.y + box.height * 0.5));
  cv::Mat inverse;
  cv::invertAffineTransform(M.rowRange(0, 2), inverse);
  return cv::RotatedRect(transformPoint<float>(inverse, center),
                         cv::Size2f(static_cast<float>(box.width), static_cast<float>(box.height)),
                         static_cast<float>(-angle));
}

std::vector<cv::Mat> extractPanoramaTiles(cv::Mat const& image, int step, int count,
                                          bool horizontal, int size) {
  std::vector<cv::Mat> tiles;
  if (count <= 0) return tiles;
  int const length = horizontal ? image.cols : image.rows;
  // Tiles are centred on the image: the middle tile starts at length/2 - size/2, and the rest
  // follow step apart on both sides. Example: length 300, size 100, count 3 and step 100 give
  // starts 0, 100 and 200.
  int start = length / 2 - size / 2 - (count / 2) * step;
  tiles.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i, start += step) {
    // Starts are clamped into the image, so tiles at the ends can coincide. Each tile is a view
    // into the image, not a copy.
    int const offset = start < 0 ? 0 : std::min(start, length - size);
    tiles.push_back(horizontal ? image(cv::Rect(offset, 0, size, size))
                               : image(cv::Rect(0, offset, size, size)));
  }
  return tiles;
}

std::vector<cv::Mat> tilePanoramaImage(cv::Mat const& image, bool roundDown, int maxTiles) {
  int const shortSide = std::min(image.rows, image.cols);
  int const longSide = std::max(image.rows, image.cols);
  if (shortSide <= 0) return {};
  float const ratio = static_cast<float>(longSide) / static_cast<float>(shortSide);
  // Example: a 350 x 100 image has ratio 3.5, so count is 3 when rounding down and 4 otherwise.
  int count = static_cast<int>(roundDown ? std::floor(ratio) : std::ceil(ratio));
  if (count < 2) count = 1;
  // The count is forced odd so that one tile sits at the centre; the 4 above becomes 5.
  if (count % 2 == 0) count += roundDown ? -1 : 1;
  if (maxTiles >= 1) {
    // An even limit drops by one to stay odd; a maxTiles below 1 means no limit.
    int const limit = maxTiles % 2 == 1 ? maxTiles : maxTiles - 1;
    count = std::min(count, limit);
  }
  // The step lets the outer tiles touch both ends. With 350 x 100 and 3 tiles the step is 125,
  // giving starts 0, 125 and 250.
  int const step = count > 1 ? (longSide - shortSide) / (count - 1) : 0;
  // Tiles run along the long side, horizontally when the image is wider than tall. A square image
  // gives ratio 1 and a single tile.
  return extractPanoramaTiles(image, step, count, image.rows < image.cols, shortSide);
}

cv::Mat createConvexHullMask(std::vector<cv::Point> const& points, int width, int height,
                             float scale) {
  std::vector<cv::Point> hull;
  if (!points.empty()) cv::convexHull(points, hull, false, true);
  // An empty point list, or one that produces no hull, throws.
  if (hull.empty()) throw std::runtime_error("Created an empty convex hull!");
  float sumX = 0.0f;
  float sumY = 0.0f;
  for (cv::Point const& p : hull) {
    sumX += static_cast<float>(p.x);
    sumY += static_cast<float>(p.y);
  }
  // Vertices are scaled about the mean of the hull vertices, not the area centroid. Scale 0.5
  // moves each vertex halfway toward that mean, and the int casts truncate toward zero.
  float const meanX = sumX / static_cast<float>(hull.size());
  float const meanY = sumY / static_cast<float>(hull.size());
  for (cv::Point& p : hull) {
    double const dx = static_cast<float>(p.x) - meanX;
    double const dy = static_cast<float>(p.y) - meanY;
    p = cv::Point(static_cast<int>(scale * dx + meanX), static_cast<int>(scale * dy + meanY));
  }
  // The mask has height rows and width columns, with 255 inside the scaled hull and 0 elsewhere.
  cv::Mat mask = cv::Mat::zeros(height, width, CV_8UC1);
  cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{hull}, cv::Scalar(255), cv::LINE_8);
  return mask;
}

cv::Rect_<int> relativeToAbsolute(cv::Rect_<float> const& relative, cv::Mat const& image) {
  float const cols = static_cast<float>(image.cols);
  float const rows = static_cast<float>(image.rows);
  // Each value is truncated toward zero. For example, x 0.5 on a 101-column image gives column 50.
  return {static_cast<int>(relative.x * cols), static_cast<int>(relative.y * rows),
          static_cast<int>(relative.width * cols), static_cast<int>(relative.height * rows)};
}

}  // namespace qor::algorithms::ip

/*
 * Geometry on OpenCV images and CV_64F affine matrices. It converts between 2x3 and 3x3 forms,
 * bounds rotated rectangles, and crops boxes, padding with black where they leave the image. It
 * also cuts a rotated rectangle out upright and returns the 2x3 transform from source pixels to
 * crop pixels. That rotated crop first cuts the integer bounds of the expanded rectangle and pads
 * the cut so rotation loses no corner. It then warps the padded image and cuts the expanded size
 * around the centre. The returned transform composes those same shifts and the rotation in the
 * same order.
 */
#include "qor/algorithms/ip/ImageGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <opencv2/imgproc.hpp>

namespace qor::algorithms::ip {

namespace {

// Shrinks an upright rotated rectangle so that its integral corners do not add
// a pixel row and column to its bounding rectangle.
constexpr float UPRIGHT_SHRINK = 1e-4f;

// The rectangle is taken by value so the shrink never reaches the caller. Example: a 10 x 4
// upright rectangle centred at (5, 2) has x corners 0 and 10; shrunk, they become 0.00005 and
// 9.99995.
void _corners(cv::RotatedRect rr, cv::Point2f (&points)[4]) {
  if (rr.angle == 0.0f) {
    rr.size.width -= UPRIGHT_SHRINK;
    rr.size.height -= UPRIGHT_SHRINK;
  }
  rr.points(points);
}

std::string _rectText(cv::Rect_<int> const& r) {
  return "[" + std::to_string(r.width) + " x " + std::to_string(r.height) + " from (" +
         std::to_string(r.x) + ", " + std::to_string(r.y) + ")]";
}

cv::Mat _identity2x3() { return cv::Mat::eye(2, 3, CV_64F); }

}  // namespace

// A 3x3 input is returned as is, sharing its data; a 2x3 input gains the bottom row 0 0 1. Any
// other shape throws.
cv::Mat makeAffine3x3(cv::Mat const& matrix) {
  if (matrix.depth() != CV_64F) {
    throw std::runtime_error("makeAffine3x3 - Invalid matrix depth!");
  }
  if (matrix.rows == 3 && matrix.cols == 3) {
    return matrix;
  }
  if (matrix.rows == 2 && matrix.cols == 3) {
    cv::Mat result = cv::Mat::zeros(3, 3, CV_64F);
    matrix.copyTo(result.rowRange(0, 2));
    result.at<double>(2, 2) = 1.0;
    return result;
  }
  throw std::runtime_error("makeAffine3x3 - Invalid matrix dimensions!");
}

cv::Mat makeAffine2x3(cv::Mat const& matrix) {
  if (matrix.depth() != CV_64F) {
    throw std::runtime_error("makeAffine2x3 - Invalid matrix depth!");
  }
  if (matrix.rows == 2 && matrix.cols == 3) {
    return matrix;
  }
  if (matrix.rows == 3 && matrix.cols == 3) {
    // The bottom row must be exactly 0 0 1, so a projective matrix is refused rather than
    // truncated. The result is a clone, while a 2x3 input is returned sharing its data.
    if (matrix.at<double>(2, 0) != 0.0 || matrix.at<double>(2, 1) != 0.0 ||
        matrix.at<double>(2, 2) != 1.0) {
      throw std::runtime_error("makeAffine2x3 - Matrix is not affine!");
    }
    return matrix.rowRange(0, 2).clone();
  }
  throw std::runtime_error("makeAffine2x3 - Invalid matrix dimensions!");
}

cv::Mat makeTranslationMatrix3x3(cv::Point_<float> const& t) {
  cv::Mat result = cv::Mat::eye(3, 3, CV_64F);
  result.at<double>(0, 2) = t.x;
  result.at<double>(1, 2) = t.y;
  return result;
}

cv::Rect_<int> boundingRect(cv::RotatedRect const& rr) {
  cv::Point2f points[4];
  _corners(rr, points);
  return cv::boundingRect(cv::Mat(4, 1, CV_32FC2, points));
}

// The float counterpart of boundingRect, with the same shrink for upright rectangles but no
// snapping to whole pixels.
cv::Rect_<float> boundingRectFloat(cv::RotatedRect const& rr) {
  cv::Point2f points[4];
  _corners(rr, points);
  float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
  for (auto const& p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

cv::Mat regionOfInterest(cv::Mat const& image, cv::Rect_<int> const& bb) {
  cv::Rect_<int> const overlap = bb & cv::Rect_<int>(0, 0, image.cols, image.rows);
  // Only a box with at least one pixel and none of them inside the image throws; a box of zero
  // width or height passes this check.
  if (overlap.empty() && bb.width >= 1 && bb.height >= 1) {
    throw std::invalid_argument("regionOfInterest: Parameter 'bb' (" + _rectText(bb) +
                                ") is outside of parameter 'img' (size: [" +
                                std::to_string(image.cols) + " x " + std::to_string(image.rows) +
                                "])");
  }
  // Example: a 100 x 50 image with bb (-10, 40, 30, 20) gives overlap (0, 40, 20, 10), left 10,
  // bottom 10 and top = right = 0. The result is 30 x 20 with black columns on the left and black
  // rows below.
  cv::Mat const inside = image(overlap);
  int const top = overlap.y - bb.y;
  int const bottom = (bb.y + bb.height) - (overlap.y + overlap.height);
  int const left = overlap.x - bb.x;
  int const right = (bb.x + bb.width) - (overlap.x + overlap.width);
  if (top == 0 && bottom == 0 && left == 0 && right == 0) {
    // A box wholly inside the image returns a view of its data, so writing into the result writes
    // into the image.
    return inside;
  }
  cv::Mat padded;
  cv::copyMakeBorder(inside, padded, top, bottom, left, right, cv::BORDER_CONSTANT,
                     cv::Scalar::all(0));
  return padded;
}

std::pair<cv::Mat, cv::Mat> regionOfInterest(cv::Mat const& image, cv::RotatedRect const& rr,
                                             float expansion) {
  // The negated comparison also rejects NaN.
  if (!(expansion > 0.0f)) {
    throw std::runtime_error("Parameter 'expansion' must be greater than zero!");
  }
  float const expandedWidth = rr.size.width * expansion;
  float const expandedHeight = rr.size.height * expansion;
  cv::Rect_<int> const bb =
      boundingRect(cv::RotatedRect(rr.center, cv::Size2f(expandedWidth, expandedHeight), rr.angle));
  cv::Mat const crop = regionOfInterest(image, bb);

  // An upright rectangle is only shifted, so the transform is a pure translation by minus the
  // bounds' corner. The clone keeps the result from sharing data with the source image.
  if (rr.angle == 0.0f) {
    cv::Mat const shift = makeTranslationMatrix3x3(
        cv::Point_<float>(static_cast<float>(-bb.x), static_cast<float>(-bb.y)));
    return {crop.clone(), makeAffine2x3(shift)};
  }

  cv::Point2f const c(static_cast<float>(crop.cols) / 2.0f, static_cast<float>(crop.rows) / 2.0f);
  cv::Mat_<double> const rotation = cv::getRotationMatrix2D(c, rr.angle, 1.0);

  float const cols = static_cast<float>(crop.cols);
  float const rows = static_cast<float>(crop.rows);
  // The extent starts at the crop's own corners, so every padding amount below is zero or
  // positive.
  float minX = 0.0f, minY = 0.0f, maxX = cols - 1.0f, maxY = rows - 1.0f;
  for (cv::Point2f const corner :
       {cv::Point2f(0, 0), cv::Point2f(0, rows), cv::Point2f(cols, 0), cv::Point2f(cols, rows)}) {
    cv::Point2f const p = transformPoint<float>(rotation, corner);
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  // Each side is padded by how far the rotated corners leave the crop. The int casts drop
  // fractions, and the transform uses the same truncated left and top.
  float const left = minX < 0.0f ? -minX : 0.0f;
  float const top = minY < 0.0f ? -minY : 0.0f;
  float const right = maxX > cols - 1.0f ? maxX - cols + 1.0f : 0.0f;
  float const bottom = maxY > rows - 1.0f ? maxY - rows + 1.0f : 0.0f;
  cv::Mat padded;
  cv::copyMakeBorder(crop, padded, static_cast<int>(top), static_cast<int>(bottom),
                     static_cast<int>(left), static_cast<int>(right), cv::BORDER_CONSTANT,
                     cv::Scalar::all(0));

  cv::Point2f const shiftedCenter(c.x + left, c.y + top);
  cv::Mat const shiftedRotation = cv::getRotationMatrix2D(shiftedCenter, rr.angle, 1.0);
  cv::Mat rotated;
  // The output size is the span of the rotated corners, truncated to whole pixels.
  cv::warpAffine(padded, rotated, shiftedRotation,
                 cv::Size(static_cast<int>(maxX - minX), static_cast<int>(maxY - minY)),
                 cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar::all(0));

  // Nearest integer with halves to even (the default rounding mode).
  int const w = static_cast<int>(std::lrint(expandedWidth));
  int const h = static_cast<int>(std::lrint(expandedHeight));
  // Sizes that round below one pixel, or an empty warp, give an empty image with an identity
  // transform, so callers must check for an empty Mat.
  if (w < 1 || h < 1 || rotated.rows == 0 || rotated.cols == 0) {
    return {cv::Mat(), _identity2x3()};
  }
  // Example: an expanded size of 10.4 x 6 about shifted centre (20.5, 15) gives x0 15.3 and y0 12,
  // so the cut is (15, 12, 10, 6), clipped to the rotated image.
  float const x0 = shiftedCenter.x - expandedWidth / 2.0f;
  float const y0 = shiftedCenter.y - expandedHeight / 2.0f;
  cv::Rect_<int> const cut =
      cv::Rect_<int>(static_cast<int>(std::lrint(x0)), static_cast<int>(std::lrint(y0)), w, h) &
      cv::Rect_<int>(0, 0, rotated.cols, rotated.rows);
  if (cut.empty()) {
    return {cv::Mat(), _identity2x3()};
  }
  // The transform follows the pixels: the borders were added in whole
  // pixels and the cut starts at a whole pixel, so those are the shifts it
  // composes (the rotation centre keeps its fraction, as in the warp).
  cv::Mat const transform =
      makeTranslationMatrix3x3(
          cv::Point_<float>(static_cast<float>(-cut.x), static_cast<float>(-cut.y))) *
      makeAffine3x3(shiftedRotation) *
      makeTranslationMatrix3x3(cv::Point_<float>(static_cast<float>(static_cast<int>(left) - bb.x),
                                                 static_cast<float>(static_cast<int>(top) - bb.y)));
  // Read right to left: move the source pixel by the bounds' corner and the integer padding,
  // rotate about the shifted centre, then subtract the cut's corner.
  return {rotated(cut).clone(), makeAffine2x3(transform)};
}

// Any box with a width or height that is not positive, including NaN, scores 0. Example: (0, 0, 2,
// 2) and (1, 0, 2, 2) intersect in area 2 with union 6, giving 1/3.
float intersectionOverUnion(cv::Rect_<float> const& a, cv::Rect_<float> const& b) {
  if (!(a.width > 0.0f) || !(a.height > 0.0f) || !(b.width > 0.0f) || !(b.height > 0.0f)) {
    return 0.0f;
  }
  float const intersection = (a & b).area();
  float const unionArea = a.area() + b.area() - intersection;
  return unionArea > 0.0f ? intersection / unionArea : 0.0f;
}

}  // namespace qor::algorithms::ip

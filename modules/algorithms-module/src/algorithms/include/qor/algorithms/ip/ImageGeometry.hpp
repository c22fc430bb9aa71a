#pragma once

// Affine matrices, bounding rectangles of rotated rectangles and cutting
// rectangles out of images. All functions are pure: they keep no state and
// do not modify their inputs. Transform matrices hold 64-bit floats.

#include <utility>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace qor::algorithms::ip {

/// A 3 x 3 affine matrix from a 3 x 3 (returned as a header on its data) or a
/// 2 x 3 one (row 0 0 1 appended). Throws std::runtime_error "makeAffine3x3 -
/// Invalid matrix depth!" unless CV_64F, "makeAffine3x3 - Invalid matrix
/// dimensions!" for other shapes.
cv::Mat makeAffine3x3(cv::Mat const& matrix);

/// A 2 x 3 affine matrix from a 2 x 3 (returned as is) or a 3 x 3 one whose
/// last row is exactly 0 0 1. Throws std::runtime_error "makeAffine2x3 -
/// Invalid matrix depth!", "makeAffine2x3 - Matrix is not affine!" or
/// "makeAffine2x3 - Invalid matrix dimensions!".
cv::Mat makeAffine2x3(cv::Mat const& matrix);

/// The 3 x 3 identity translated by t.
cv::Mat makeTranslationMatrix3x3(cv::Point_<float> const& t);

/// M (2 x 3, or 3 x 3 with its third row ignored) times (p.x, p.y, 1), in
/// double precision; no perspective division.
template <typename T>
cv::Point_<T> transformPoint(cv::Mat_<double> M, cv::Point_<T> const& p) {
  double const x = M(0, 0) * p.x + M(0, 1) * p.y + M(0, 2);
  double const y = M(1, 0) * p.x + M(1, 1) * p.y + M(1, 2);
  return cv::Point_<T>(static_cast<T>(x), static_cast<T>(y));
}

/// Smallest upright integer rectangle around the corners of `rr`. An angle of
/// exactly 0 first shrinks width and height by 1e-4, so that an upright
/// rectangle with integral corners does not grow by one pixel.
cv::Rect_<int> boundingRect(cv::RotatedRect const& rr);

/// (min x, min y, max x - min x, max y - min y) over the corners of `rr`,
/// with the same 1e-4 shrink for an angle of exactly 0.
cv::Rect_<float> boundingRectFloat(cv::RotatedRect const& rr);

/// The part of `image` under `bb`, always of bb's size: a header sharing the
/// image's pixels when bb lies inside the image, else a new image with zeros
/// where bb leaves it. Throws std::invalid_argument when bb has a positive
/// size and lies wholly outside the image.
cv::Mat regionOfInterest(cv::Mat const& image, cv::Rect_<int> const& bb);

/// The upright picture of `rr` enlarged by `expansion` about its centre, and
/// the 2 x 3 transform from image coordinates to that picture's coordinates.
/// Degenerate rectangles give an empty image and the identity. Throws
/// std::runtime_error "Parameter 'expansion' must be greater than zero!" when
/// expansion <= 0, and the errors of the rectangle form.
std::pair<cv::Mat, cv::Mat> regionOfInterest(cv::Mat const& image, cv::RotatedRect const& rr,
                                             float expansion);

/// Area of the intersection over area of the union; 0 when either rectangle
/// is empty or they do not overlap.
float intersectionOverUnion(cv::Rect_<float> const& a, cv::Rect_<float> const& b);

}  // namespace qor::algorithms::ip

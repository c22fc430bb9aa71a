#pragma once

// Conversions between the rectangle forms of image regions, rectangles fitted
// to transformed points, square tiles of wide images and masks of outlines.
// Angles are in degrees in the sense of cv::getRotationMatrix2D; relative
// coordinates are fractions of the image's width (x) and height (y). All
// functions are re-entrant and keep no state.

#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace qor::algorithms::ip {

/// The rotation of a 2 x 3 (or 3 x 3) transform: atan2(M(1,0), M(0,0)) in
/// degrees.
double angleFromTransform(cv::Mat_<double> const& M);

/// The rectangle `box` turned by `angle` about its centre: centre (x +
/// width / 2, y + height / 2), size (width, height). The integer form
/// converts to float first.
cv::RotatedRect cvtRectToRotatedRect(cv::Rect_<int> const& box, float angle);
cv::RotatedRect cvtRectToRotatedRect(cv::Rect_<float> const& box, float angle);

/// The rectangle around `points` that is upright in the frame `M` (2 x 3)
/// maps them to, in the points' own coordinates: the integer bounding box of
/// the transformed points gives the size, its centre mapped back by the
/// inverse of M the centre, and minus M's rotation the angle. OpenCV's
/// errors pass for a matrix that cannot be inverted.
cv::RotatedRect fitAxisRect(std::vector<cv::Point> const& points, cv::Mat_<double> const& M);

/// `count` square tiles of size x size sharing `image`'s pixels, `step`
/// apart along the columns (`horizontal`) or the rows, centred on the
/// middle: the first starts at L/2 - size/2 - (count/2) step (integer
/// division, L the long side) and each start is clamped to [0, L - size].
/// Empty for count <= 0.
std::vector<cv::Mat> extractPanoramaTiles(cv::Mat const& image, int step, int count,
                                          bool horizontal, int size);

/// Square tiles of the shorter side spread evenly along the longer side,
/// the first and the last touching its ends. Their number is long / short
/// (single precision) rounded down (`roundDown`) or up, at least 1, made
/// odd by stepping down (roundDown) or up, then limited to `maxTiles` made
/// odd (an even maximum counts one less; below 1 no limit). Empty for an
/// image without rows or columns.
std::vector<cv::Mat> tilePanoramaImage(cv::Mat const& image, bool roundDown, int maxTiles);

/// A width x height 8-bit mask, 255 inside the convex hull of `points`
/// scaled by `scale` about the hull points' mean (truncated toward zero),
/// 0 elsewhere. std::runtime_error "Created an empty convex hull!" for no
/// points.
cv::Mat createConvexHullMask(std::vector<cv::Point> const& points, int width, int height,
                             float scale);

/// A relative rectangle in pixels of `image`: x and width times its columns,
/// y and height times its rows, in single precision, truncated toward zero.
cv::Rect_<int> relativeToAbsolute(cv::Rect_<float> const& relative, cv::Mat const& image);

}  // namespace qor::algorithms::ip

#pragma once

// Conversions between the rectangle forms of image regions (upright
// rectangles, rotated rectangles by centre, size and angle, rectangles by
// their upper-left corner, relative coordinates), point transforms,
// rectangles fitted to transformed points, regions turned with a photo's
// EXIF orientation, square tiles of wide images and masks of outlines.
// Angles are in degrees in the sense of cv::getRotationMatrix2D
// (counter-clockwise on the screen, where y points down); relative
// coordinates are fractions of the image's width (x) and height (y). All
// functions are re-entrant and keep no state; drawRotatedRect and
// rotateRegionByExifOrientation change only the object they are given.

#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include "qor/algorithms/ExifOrientation.hpp"
#include "qor/algorithms/ip/ImageGeometry.hpp"

namespace qor::algorithms::ip {

/// transformPoint<int>: the product in double precision, truncated toward
/// zero.
cv::Point transformPoint(cv::Mat_<double> M, cv::Point const& p);
/// transformPoint<float>: the product in double precision, unrounded but for
/// the conversion to float.
cv::Point2f transformPoint(cv::Mat_<double> M, cv::Point2f const& p);

/// The rotation of a 2 x 3 (or 3 x 3) transform: atan2(M(1,0), M(0,0)) in
/// degrees.
double angleFromTransform(cv::Mat_<double> const& M);

/// The rectangle `box` turned by `angle` about its centre: centre (x +
/// width / 2, y + height / 2), size (width, height). The integer form
/// converts to float first.
cv::RotatedRect cvtRectToRotatedRect(cv::Rect_<int> const& box, float angle);
cv::RotatedRect cvtRectToRotatedRect(cv::Rect_<float> const& box, float angle);

/// The rectangle with the opposite corners `p1` and `p2` once it is turned
/// back by `angle` about their midpoint: centre the midpoint, size the
/// absolute differences of the turned corners (in single precision), the
/// given angle.
cv::RotatedRect twoPointsAngleToRotatedRect(cv::Point2f const& p1, cv::Point2f const& p2,
                                            float angle);

/// twoPointsAngleToRotatedRect on relative coordinates of an image whose
/// width over height is `xScale`: the x values are scaled by it before the
/// rotation, so that it works in square units, and the centre x and the
/// width of the result by 1 / xScale after it.
cv::RotatedRect twoPointsAngleToRotatedRectRelative(cv::Point2f const& p1, cv::Point2f const& p2,
                                                    float angle, float xScale);

/// The upper-left corner of a rectangle of the given centre, size and angle,
/// and back: x = cx - cos(a) w/2 + sin(a) h/2, y = cy - sin(a) w/2 -
/// cos(a) h/2, each a chain of fused multiply-adds from the left, in single
/// precision (pi as 3.1415927f). The two are inverse to each other up to
/// rounding.
cv::Point2f rotatedRectCenterToUpperLeft(float centerX, float centerY, float width, float height,
                                         float angle);
cv::Point2f rotatedRectUpperLeftToCenter(float upperLeftX, float upperLeftY, float width,
                                         float height, float angle);

/// Draws the outline of `rect` into `image`: its four corners in OpenCV's
/// order, each coordinate rounded to the nearest integer with halves to
/// even, joined by 8-connected lines of the given colour and thickness.
void drawRotatedRect(cv::Mat& image, cv::RotatedRect const& rect, cv::Scalar const& colour,
                     int thickness);

/// Turns a region in relative coordinates of the stored pixels into the
/// region of the photo shown in `orientation`: mirrored (orientations 2 and
/// 4 negate the angle), turned by 180 degrees (3), or with x and y and width
/// and height swapped (5 to 8; 5 and 7 negate the angle). 1 and any value
/// outside 2 to 8 leave it as it is. Throws std::invalid_argument
/// "rotateRegionByExifOrientation: rotatedRect must have relative
/// coordinates" and leaves `rect` unchanged when its centre or size lies
/// outside [0, 1] (a NaN is let through).
void rotateRegionByExifOrientation(cv::RotatedRect& rect, ExifOrientation orientation);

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

#pragma once

// Sharpness as the maximum local variation of grey values (Bahrami and Kot,
// "A Fast Approach for No-Reference Image Sharpness Assessment Based on
// Maximum Local Variation", IEEE Signal Processing Letters 2014): for each
// pixel the largest absolute difference to its eight neighbours; an area's
// measure is a root mean square of its largest variations weighted down by
// rank, so the strongest edges decide. Values lie between 0 (flat) and 1.
// Pure functions, safe from any number of threads.

#include <opencv2/core/mat.hpp>

namespace qor::algorithms::ip {

/// How many of the largest variations an area's measure takes, and how fast
/// their weights fall with rank.
inline constexpr unsigned MLV_PIXEL_COUNT = 1000;
inline constexpr double MLV_ALPHA = -0.01;

/// The variation map (CV_8UC1, the image's size) of an 8-bit one-channel
/// image; border pixels are compared with their mirror images (the edge
/// pixel repeated), which adds nothing, also when the image is a cut-out of
/// a larger one. One pass over the image, three rows at a time.
cv::Mat computeMLVMap(cv::Mat const& image);

/// sqrt(sum over the ranks i < k of (v_i exp(alpha (i + 1)))^2 / k), where
/// v_0 >= v_1 >= ... are the map's values / 255 with the pixels where `mask`
/// (8-bit, the map's size, or empty for none) is 0 counted as 0, and k the
/// smaller of `count` and the number of pixels. 0 when k is 0.
double determineMLVSharpness(cv::Mat const& map, cv::Mat const& mask, unsigned int const& count,
                             double const& alpha);

}  // namespace qor::algorithms::ip

namespace qor::algorithms::tagging {

/// The measure of a region of a grey image and its mask (empty for none):
/// both scaled down so that the shorter side is at most 1280 pixels
/// (bilinear, the mask nearest-neighbour), then determineMLVSharpness of the
/// map over the 1000 largest values with alpha -0.01. 0 for an empty region.
double computeRoiSharpness(cv::Mat const& region, cv::Mat const& mask);

}  // namespace qor::algorithms::tagging

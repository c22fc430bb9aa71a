#pragma once

// Structural similarity of two small gray images (Wang et al., "Image Quality
// Assessment: From Error Visibility to Structural Similarity", IEEE TIP 2004).
// Pure functions; safe from any thread.

#include <opencv2/core/mat.hpp>

namespace qor::algorithms::misc {

/// Per-pixel SSIM map (CV_32FC1, size of the inputs) of two CV_32FC1 images of
/// equal size, with a Gaussian window of `windowSize` x `windowSize` pixels and
/// sigma 1.5 and the constants of a 0..255 value range. Throws
/// std::runtime_error for another type or differing sizes; an even window
/// size is refused by OpenCV (cv::Exception).
cv::Mat computeSSIM(cv::Mat const& I1, cv::Mat const& I2, unsigned windowSize);

/// (1 - mean SSIM with an 11 x 11 window) / 2: 0 for identical images, growing
/// towards 1 as they differ. Throws as computeSSIM.
float computeDSSIM(cv::Mat const& I1, cv::Mat const& I2);

}  // namespace qor::algorithms::misc

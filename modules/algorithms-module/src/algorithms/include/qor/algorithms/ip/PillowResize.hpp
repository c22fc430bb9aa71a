#pragma once

// Resampling that gives the same pixels as Pillow's Image.resize (Pillow 9,
// reducing_gap unset) for 8-bit images: a separable convolution, first along
// the rows and then along the columns, whose kernel is widened by the
// reduction factor, with coefficients in 22-bit fixed point and an 8-bit
// intermediate image between the two passes.
//
// Pure functions: no state, safe from any number of threads. Large images are
// split over OpenCV's worker threads; the multiply-adds use AVX2 where the
// processor has it.

#include <cstdint>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace qor::algorithms::ip {

/// Pillow's filter numbers (PIL.Image.Resampling).
enum class PillowFilter : std::int32_t {
  LANCZOS = 1,   // sinc windowed by sinc, support 3
  BILINEAR = 2,  // triangle, support 1
  BICUBIC = 3,   // Keys cubic with a = -0.5, support 2
  BOX = 4,       // box, support 0.5
  HAMMING = 5,   // sinc windowed by Hamming, support 1
};

/// `src` (8-bit, 1 to 4 channels, channels resampled independently) resampled
/// to `size` with `filter`. A target equal to the source size gives a deep
/// copy. Throws std::invalid_argument for another pixel type, an empty
/// source, a target side below 1 or an unknown filter.
cv::Mat pillowResize(cv::Mat const& src, cv::Size const& size, PillowFilter filter);

namespace detail {

/// Which code does the multiply-adds: pillowResize takes the fastest one the
/// processor has; tests hold the portable one to the same references.
enum class PillowKernels : std::int32_t { FASTEST, PORTABLE };

/// pillowResize with the given kernels; the same results and errors.
cv::Mat pillowResize(cv::Mat const& src, cv::Size const& size, PillowFilter filter,
                     PillowKernels kernels);

}  // namespace detail

}  // namespace qor::algorithms::ip

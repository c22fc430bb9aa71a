/*
 * Scales an image to a target size according to a ResizeMethod. The squash-like methods stretch to
 * the exact target. FILL scales uniformly and pads with black borders. The OVERFLOW methods scale
 * uniformly until both sides reach the target, so one side may end up larger. The Pillow and
 * high-quality methods differ mainly in filter. resize only dispatches: _coverScale and
 * letterboxScale choose a uniform scale, and resizeHQ shrinks in halving steps before a final
 * bicubic pass.
 */
#include <cmath>
#include <stdexcept>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "ImageWrapperTexts.hpp"
#include "qor/algorithms/ip/PillowResize.hpp"
#include "qor/algorithms/misc/ImageWrapper.hpp"

namespace qor::algorithms::misc {
namespace {

// Nearest integer, halves away from zero.
int _nearest(double value) { return static_cast<int>(std::lround(value)); }

// Scale of the cover rule: the smallest scale, of the two that fit one side
// exactly, under which both sides reach the target.
double _coverScale(cv::Mat const& src, cv::Size_<int> const& target) {
  // Fits the width first and checks the rounded height. Example: source 400 x 200, target 100 x
  // 100 gives 0.25 and a height of 50, too small. The height scale 0.5 then gives width 200 and
  // height 100, both reaching the target.
  double scale = static_cast<double>(target.width) / src.cols;
  if (_nearest(scale * src.rows) < target.height) {
    scale = static_cast<double>(target.height) / src.rows;
    if (_nearest(scale * src.cols) < target.width) {
      throw std::runtime_error(
          texts::unableToResize(src.cols, src.rows, target.width, target.height));
    }
  }
  return scale;
}

// Example: source 400 x 200, target 100 x 100 gives scale 0.25, scaled 100 x 50, padY 50, so 25
// rows of zeros go above and 25 below. An odd pad such as 51 splits 25 above and 26 below. When
// the scaled image already exceeds the target on a side, the pad is clamped to 0 and that side
// stays larger.
void _letterbox(cv::Mat const& src, cv::Mat& dst, cv::Size_<int> const& target) {
  double const scale = letterboxScale(cv::Size2d(src.cols, src.rows), target);
  cv::Mat scaled;
  cv::resize(src, scaled, cv::Size(), scale, scale, cv::INTER_LINEAR);
  int const padX = std::max(0, target.width - scaled.cols);
  int const padY = std::max(0, target.height - scaled.rows);
  cv::copyMakeBorder(scaled, dst, padY / 2, padY - padY / 2, padX / 2, padX - padX / 2,
                     cv::BORDER_CONSTANT, cv::Scalar::all(0));
}

}  // namespace

// Five methods share the plain bilinear stretch, which ignores aspect ratio and yields exactly
// `target`.
void resize(cv::Mat const& src, cv::Mat& dst, cv::Size_<int> target, ResizeMethod const& method) {
  switch (method) {
    case ResizeMethod::DEFAULT:
    case ResizeMethod::PLAIN:
    case ResizeMethod::SQUASH:
    case ResizeMethod::STRICT_SQUASH:
    case ResizeMethod::SQUASH_FOR_FILL:
      cv::resize(src, dst, target, 0, 0, cv::INTER_LINEAR);
      return;
    case ResizeMethod::FILL:
      _letterbox(src, dst, target);
      return;
    case ResizeMethod::HIGH_QUALITY:
      // Zero scale factors with a non-zero target select the target-size branch of resizeHQ.
      resizeHQ(src, dst, target, /*fx=*/0, /*fy=*/0);
      return;
    case ResizeMethod::OVERFLOW: {
      double const scale = _coverScale(src, target);
      cv::resize(src, dst, cv::Size(), scale, scale, cv::INTER_LINEAR);
      return;
    }
    case ResizeMethod::OVERFLOW_HIGH_QUALITY: {
      double const scale = _coverScale(src, target);
      // A 0 x 0 size selects resizeHQ's scale-factor branch, so the cover scale is applied to both
      // axes.
      resizeHQ(src, dst, cv::Size(0, 0), scale, scale);
      return;
    }
    case ResizeMethod::OVERFLOW_PILLOW_BICUBIC: {
      double const scale = _coverScale(src, target);
      // pillowResize takes a size, not factors, so the cover size is computed here with the same
      // rounding _coverScale used.
      dst = ip::pillowResize(src, cv::Size(_nearest(scale * src.cols), _nearest(scale * src.rows)),
                             ip::PillowFilter::BICUBIC);
      return;
    }
    case ResizeMethod::PILLOW_BILINEAR:
      dst = ip::pillowResize(src, target, ip::PillowFilter::BILINEAR);
      return;
    case ResizeMethod::PILLOW_BICUBIC:
      dst = ip::pillowResize(src, target, ip::PillowFilter::BICUBIC);
      return;
  }
  // Reached only when `method` holds a value outside the enumerators listed above.
  throw std::runtime_error(std::string(texts::kMethodNotImplemented));
}

// Scales by the source's longer side, with equal sides using the height. Example: 400 x 200 to 100
// x 100 gives 100 / 400 = 0.25.
double letterboxScale(cv::Size2d const& source, cv::Size_<int> const& target) {
  return source.width > source.height ? target.width / source.width : target.height / source.height;
}

// Works either from factors (target 0 x 0) or from a target size, and derives the missing pair
// from the other. The negated tests also reject NaN factors. Example: 1000 x 800 to 100 x 100
// gives fx 0.1 and fy 0.125. Two joint halvings give 250 x 200 with cx = cy = 0.25. One more
// horizontal halving gives 125 x 200, and bicubic then finishes at 100 x 100.
void resizeHQ(cv::Mat const& src, cv::Mat& dst, cv::Size_<int> target, double fx, double fy) {
  if (target.width == 0 && target.height == 0) {
    if (!(fx > 0) || !(fy > 0)) {
      throw std::runtime_error(std::string(texts::kScaleFactorNotPositive));
    }
    target = cv::Size(_nearest(src.cols * fx), _nearest(src.rows * fy));
  } else {
    if (target.width < 1 || target.height < 1) {
      throw std::runtime_error(std::string(texts::kTargetSizeNotPositive));
    }
    fx = static_cast<double>(target.width) / src.cols;
    fy = static_cast<double>(target.height) / src.rows;
  }
  // Halving with bilinear interpolation averages 2 x 2 blocks, so a large
  // reduction loses no detail to aliasing before the final bicubic step.
  cv::Mat current = src.clone();
  double cx = 1.0;
  double cy = 1.0;
  // The do-while halves both axes at least once whenever both need more than a 2x reduction, and
  // stops once either axis is within a factor of 2 of its target.
  if (2 * fx < 1 && 2 * fy < 1) {
    do {
      cv::resize(current, current, cv::Size(), 0.5, 0.5, cv::INTER_LINEAR);
      cx /= 2;
      cy /= 2;
    } while (cx > 2 * fx && cy > 2 * fy);
  }
  // The per-axis loops finish whichever side still needs more than a 2x reduction, leaving at most
  // a 2x step for the bicubic pass.
  while (cx > 2 * fx) {
    cv::resize(current, current, cv::Size(), 0.5, 1.0, cv::INTER_LINEAR);
    cx /= 2;
  }
  while (cy > 2 * fy) {
    cv::resize(current, current, cv::Size(), 1.0, 0.5, cv::INTER_LINEAR);
    cy /= 2;
  }
  // Resizing to `target` absorbs the pixel rounding of the halving steps, so the output size is
  // always exactly the target computed above.
  cv::resize(current, dst, target, 0, 0, cv::INTER_CUBIC);
}

}  // namespace qor::algorithms::misc

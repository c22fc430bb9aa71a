#pragma once

// Preparing a picture for a network: the preprocessor a network's parameters
// ask for, and cutting the centre out of an image. Pure: no state beyond the
// preprocessor's own settings, safe from any number of threads.

#include <memory>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include "qor/algorithms/misc/ImageWrapper.hpp"

namespace qor::algorithms::misc {

class NeuralNetworkParameters;

/// Turns an input picture into what a network takes. Held by
/// std::shared_ptr; const and callable from several threads at once.
class ImagePreprocessor {
 public:
  virtual ~ImagePreprocessor() = default;

  /// Writes the prepared picture into `output`.
  virtual void operator()(cv::Mat const& input, cv::Mat& output) const = 0;

  /// With `resize`, a Resize to the parameters' input width and height by
  /// their resize method (std::runtime_error "NeuralNetworkParameters -
  /// 'imageWidth' not set!" or "... 'imageHeight' not set!" when one is
  /// missing); without it, a Noop.
  static std::shared_ptr<ImagePreprocessor> fromNeuralNetworkParameters(
      NeuralNetworkParameters const& parameters, bool const& resize);
};

/// A deep copy of the input.
class Noop : public ImagePreprocessor {
 public:
  void operator()(cv::Mat const& input, cv::Mat& output) const override;
};

/// misc::resize of the input to `size` by `method` (its errors pass).
class Resize : public ImagePreprocessor {
 public:
  Resize(cv::Size const& size, ResizeMethod method) : size_(size), method_(method) {}

  void operator()(cv::Mat const& input, cv::Mat& output) const override;

  cv::Size const& size() const { return size_; }
  ResizeMethod method() const { return method_; }

 private:
  cv::Size size_;
  ResizeMethod method_;
};

/// A deep copy of the width x height rectangle in the middle of `input`,
/// whose left edge is (input width - width) / 2 and top edge (input height -
/// height) / 2 (integer division). Throws std::runtime_error "centerCrop():
/// Crop size must be smaller than the image size!" when the input is
/// narrower or lower than asked; `output` is then left unchanged.
void centerCrop(cv::Mat const& input, cv::Mat& output, int const& width, int const& height);

}  // namespace qor::algorithms::misc

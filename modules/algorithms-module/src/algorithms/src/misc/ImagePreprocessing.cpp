/*
 * Builds the preprocessing step a network's parameters call for: either a plain copy or a resize
 * to the network's input width and height with its resize method. It also crops images around
 * their centre.
 */
#include "qor/algorithms/misc/ImagePreprocessing.hpp"

#include <stdexcept>

#include "qor/algorithms/misc/NeuralNetworkParameters.hpp"

namespace qor::algorithms::misc {

std::shared_ptr<ImagePreprocessor> ImagePreprocessor::fromNeuralNetworkParameters(
    NeuralNetworkParameters const& parameters, bool const& resize) {
  if (!resize) {
    return std::make_shared<Noop>();
  }
  return std::make_shared<Resize>(cv::Size(parameters.getImageWidth(), parameters.getImageHeight()),
                                  parameters.getResizeMethod());
}

// copyTo writes into output's own pixel buffer, so output does not share pixels with input.
void Noop::operator()(cv::Mat const& input, cv::Mat& output) const { input.copyTo(output); }

void Resize::operator()(cv::Mat const& input, cv::Mat& output) const {
  resize(input, output, size_, method_);
}

void centerCrop(cv::Mat const& input, cv::Mat& output, int const& width, int const& height) {
  // A crop larger than the image in either side, or with a negative size, throws.
  if (input.cols < width || input.rows < height || width < 0 || height < 0) {
    throw std::runtime_error("centerCrop(): Crop size must be smaller than the image size!");
  }
  // Leftover pixels go to the right and bottom: a 5-wide image cropped to 2 starts at column 1,
  // leaving 1 column on the left and 2 on the right.
  input(cv::Rect((input.cols - width) / 2, (input.rows - height) / 2, width, height))
      .copyTo(output);
}

}  // namespace qor::algorithms::misc

/*
 * Builds and reads four-dimensional image shapes that remember their tensor layout. The numeric
 * constructor orders batch, channels, height and width for the layout and passes the result to the
 * Shape constructor, which refuses any other length. The accessors then find each named dimension
 * at its position for that layout. A layout other than NCHW or NHWC is refused both when
 * dimensions are ordered and when they are read, although a ready Shape is accepted with any
 * layout.
 */
#include "qor/neural_net_interface/ImageShape.hpp"

#include <stdexcept>

#include <opencv2/core/mat.hpp>

#include "NeuralNetInterfaceTexts.hpp"

namespace qor::neural_net_interface {

namespace {

std::vector<int> _makeShape(int batchSize, int channels, int height, int width,
                            TensorLayout layout) {
  switch (layout) {
    case TensorLayout::NCHW:
      return {batchSize, channels, height, width};
    case TensorLayout::NHWC:
      return {batchSize, height, width, channels};
    default:
      throw std::runtime_error(std::string(texts::kUnsupportedTensorLayout));
  }
}

// The position of a dimension in the layout: NCHW order, NHWC order.
int _dimension(const ImageShape& shape, int nchwIndex, int nhwcIndex) {
  switch (shape.layout()) {
    case TensorLayout::NCHW:
      return shape.at(nchwIndex);
    case TensorLayout::NHWC:
      return shape.at(nhwcIndex);
    default:
      throw std::runtime_error(std::string(texts::kUnsupportedTensorLayout));
  }
}

}  // namespace

ImageShape::ImageShape(const int& batchSize, const int& channels, const int& height,
                       const int& width, const TensorLayout& layout)
    : ImageShape(Shape(_makeShape(batchSize, channels, height, width, layout)), layout) {}

ImageShape::ImageShape(const Shape& shape, const TensorLayout& layout)
    : Shape(shape), layout_(layout) {
  if (size() != 4) {
    throw std::runtime_error(std::string(texts::kImageShapeNotFourTuple));
  }
}

ImageShape::~ImageShape() = default;

std::vector<int> ImageShape::makeShape(const int& batchSize, const int& channels, const int& height,
                                       const int& width, const TensorLayout& layout) const {
  return _makeShape(batchSize, channels, height, width, layout);
}

// Batch is first in both layouts; channels sit second in NCHW and last in NHWC, with height and
// width between or after them.
int ImageShape::batchSize() const { return _dimension(*this, /*nchwIndex=*/0, /*nhwcIndex=*/0); }
int ImageShape::channels() const { return _dimension(*this, 1, 3); }
int ImageShape::height() const { return _dimension(*this, 2, 1); }
int ImageShape::width() const { return _dimension(*this, 3, 2); }

// An OpenCV image becomes a batch of one in NHWC order, so a 480x640 three-channel matrix gives
// {1, 480, 640, 3} and channels() reads position 3.
ImageShape cvMatImageToImageShape(const cv::Mat& image) {
  return ImageShape(1, image.channels(), image.rows, image.cols, TensorLayout::NHWC);
}

}  // namespace qor::neural_net_interface

#pragma once

#include <vector>

#include "qor/neural_net_interface/Export.hpp"
#include "qor/neural_net_interface/Shape.hpp"
#include "qor/neural_net_interface/TensorLayout.hpp"

namespace cv {
class Mat;
}

namespace qor::neural_net_interface {

// The shape of a batch of images: exactly four dimensions, ordered by the
// layout (NCHW: batch, channels, height, width; NHWC: batch, height, width,
// channels).
class QOR_NEURAL_NET_INTERFACE_API ImageShape : public Shape {
 public:
  // The dimensions of makeShape(); throws std::runtime_error "Unsupported
  // tensor layout!" for a layout other than NCHW and NHWC.
  ImageShape(const int& batchSize, const int& channels, const int& height, const int& width,
             const TensorLayout& layout);

  // Copies `shape` and keeps `layout` without testing it; a shape of other
  // than four dimensions throws std::runtime_error "ImageShape must be a 4-Tuple!".
  ImageShape(const Shape& shape, const TensorLayout& layout);

  ~ImageShape() override;
  ImageShape(const ImageShape&) = default;
  ImageShape& operator=(const ImageShape&) = default;

  // The four dimensions in the order of `layout`; reads no member. Throws
  // std::runtime_error "Unsupported tensor layout!" for other layouts.
  std::vector<int> makeShape(const int& batchSize, const int& channels, const int& height,
                             const int& width, const TensorLayout& layout) const;

  // The dimensions by their meaning. For a layout other than NCHW and NHWC
  // each throws std::runtime_error "Unsupported tensor layout!".
  int batchSize() const;
  int channels() const;
  int height() const;
  int width() const;

  TensorLayout layout() const { return layout_; }

 private:
  TensorLayout layout_;
};

// ImageShape(1, channels, rows, cols, NHWC) of an OpenCV image.
QOR_NEURAL_NET_INTERFACE_API ImageShape cvMatImageToImageShape(const cv::Mat& image);

}  // namespace qor::neural_net_interface

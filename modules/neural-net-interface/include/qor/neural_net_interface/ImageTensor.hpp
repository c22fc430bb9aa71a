#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qor/neural_net_interface/Export.hpp"
#include "qor/neural_net_interface/ImageShape.hpp"
#include "qor/neural_net_interface/Tensor.hpp"

namespace cv {
class Mat;
}

namespace qor::neural_net_interface {

// A tensor whose shape is always an ImageShape: a batch of images, built from
// OpenCV images and convertible back into OpenCV matrices.
class QOR_NEURAL_NET_INTERFACE_API ImageTensor : public Tensor {
 public:
  ImageTensor(const ImageShape& shape, const UnderlyingDataType& type);
  ImageTensor(const std::uint8_t* data, const ImageShape& shape, const UnderlyingDataType& type);

  // A batch of one image.
  explicit ImageTensor(const cv::Mat& image);

  // A batch in NHWC layout, shape (N, rows, cols, channels), element type from
  // the images' depth. Every image must have the first one's type and size.
  // Throws "Number of images must not be zero!", "Input image types do not
  // match! ...", "Input image shapes do not match! ..." or the unsupported
  // OpenCV type text.
  explicit ImageTensor(const std::vector<cv::Mat>& images);

  ~ImageTensor() override;

  // The stored shape as an ImageShape, shared; throws "Shape is missing tensor
  // layout information!" when it is a plain Shape.
  std::shared_ptr<ImageShape> shape() const;

  // Per batch item, its channels as single-channel matrices: [item][channel],
  // in both layouts. Throws "Cannot convert tensor to images!" for another
  // layout and "Unsupported underlying data type!" for element types OpenCV
  // matrices cannot hold.
  std::vector<std::vector<cv::Mat>> toCvMat() const;
};

}  // namespace qor::neural_net_interface

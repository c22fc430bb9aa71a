/*
 * Packs OpenCV images into an image tensor and unpacks it into per-channel matrices. Construction
 * from images checks that all of them agree in type and dimensions, and takes the element type and
 * NHWC shape of the first. It sets the batch dimension to the image count, lets initialize()
 * allocate a zeroed buffer, and copies each image into its slot. toCvMat() reads the layout
 * through shape(), slices the tensor per item or per item and channel, and copies each slice into
 * a fresh matrix.
 */
#include "qor/neural_net_interface/ImageTensor.hpp"

#include <cstring>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "NeuralNetInterfaceTexts.hpp"

namespace qor::neural_net_interface {

ImageTensor::ImageTensor(const ImageShape& shape, const UnderlyingDataType& type)
    : Tensor(shape, type) {}

ImageTensor::ImageTensor(const std::uint8_t* data, const ImageShape& shape,
                         const UnderlyingDataType& type)
    : Tensor(data, shape, type) {}

ImageTensor::ImageTensor(const cv::Mat& image) : ImageTensor(std::vector<cv::Mat>{image}) {}

ImageTensor::ImageTensor(const std::vector<cv::Mat>& images) {
  if (images.empty()) {
    throw std::runtime_error(std::string(texts::kNoImages));
  }
  // Comparing each image with its predecessor is enough to make all of them agree with the first.
  for (std::size_t i = 1; i < images.size(); ++i) {
    if (images[i].type() != images[i - 1].type()) {
      throw std::runtime_error(std::string(texts::kImageTypesDiffer));
    }
    const ImageShape current = cvMatImageToImageShape(images[i]);
    const ImageShape previous = cvMatImageToImageShape(images[i - 1]);
    if (static_cast<const std::vector<int>&>(current) !=
        static_cast<const std::vector<int>&>(previous)) {
      throw std::runtime_error(std::string(texts::kImageShapesDiffer));
    }
  }
  type_ = cvTypeToUnderlyingDataType(images.front().type());
  auto shape = std::make_shared<ImageShape>(cvMatImageToImageShape(images.front()));
  (*shape)[0] = static_cast<int>(images.size());
  shape_ = shape;
  initialize();

  // elemSize counts all channels, so in that example each image takes 480*640*3 = 921600 bytes and
  // image i starts at i*921600.
  const std::size_t bytesPerImage = images.front().total() * images.front().elemSize();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const cv::Mat& image = images[i];
    std::uint8_t* target = data_.data() + i * bytesPerImage;
    if (image.isContinuous()) {
      std::memcpy(target, image.data, bytesPerImage);
      continue;
    }
    // A matrix with row padding is copied one row at a time, which leaves the padding out.
    const std::size_t rowBytes = static_cast<std::size_t>(image.cols) * image.elemSize();
    for (int row = 0; row < image.rows; ++row) {
      std::memcpy(target + row * rowBytes, image.ptr(row), rowBytes);
    }
  }
}

ImageTensor::~ImageTensor() = default;

std::shared_ptr<ImageShape> ImageTensor::shape() const {
  auto imageShape = std::dynamic_pointer_cast<ImageShape>(shape_);
  // Fails when shape_ holds a plain Shape rather than an ImageShape, or holds nothing.
  if (!imageShape) {
    throw std::runtime_error(std::string(texts::kMissingLayout));
  }
  return imageShape;
}

namespace {

// Copies a slice into a fresh matrix of `cvType`, after the checks every
// converted matrix goes through.
cv::Mat _toMat(const Tensor& slice, int rows, int cols, int cvType) {
  // A freshly allocated matrix is expected to be continuous. The byte check refuses a slice whose
  // size differs from the matrix, as when the element type and the dimensions disagree.
  cv::Mat mat(rows, cols, cvType);
  if (!mat.isContinuous()) {
    throw std::runtime_error(std::string(texts::kMatNotContinuous));
  }
  if (slice.sizeInBytes() != mat.total() * mat.elemSize()) {
    throw std::runtime_error(std::string(texts::kMatByteMismatch));
  }
  std::memcpy(mat.data, slice.data(), slice.sizeInBytes());
  return mat;
}

}  // namespace

std::vector<std::vector<cv::Mat>> ImageTensor::toCvMat() const {
  const auto imageShape = shape();
  std::vector<std::vector<cv::Mat>> result;
  switch (imageShape->layout()) {
    case TensorLayout::NHWC: {
      result.reserve(imageShape->batchSize());
      for (int item = 0; item < imageShape->batchSize(); ++item) {
        const auto slice = this->slice({static_cast<std::size_t>(item)});
        const Shape& dims = *slice->shape();
        // An NHWC item slice has shape {1, H, W, C}. Its bytes become one interleaved matrix of C
        // channels, which split() separates into C single-channel matrices.
        const int cvType = underlyingDataTypeToCvTypeWithChannels(type_, dims.at(3));
        cv::Mat interleaved = _toMat(*slice, dims.at(1), dims.at(2), cvType);
        std::vector<cv::Mat> channels;
        cv::split(interleaved, channels);
        result.push_back(std::move(channels));
      }
      return result;
    }
    case TensorLayout::NCHW: {
      result.reserve(imageShape->batchSize());
      for (int item = 0; item < imageShape->batchSize(); ++item) {
        std::vector<cv::Mat> channels;
        for (int channel = 0; channel < imageShape->channels(); ++channel) {
          // In NCHW, a slice by item and channel has shape {1, 1, H, W}, which is exactly one
          // plane.
          const auto slice =
              this->slice({static_cast<std::size_t>(item), static_cast<std::size_t>(channel)});
          const Shape& dims = *slice->shape();
          channels.push_back(
              _toMat(*slice, dims.at(2), dims.at(3), underlyingDataTypeToCvType(type_)));
        }
        result.push_back(std::move(channels));
      }
      return result;
    }
    default:
      throw std::runtime_error(std::string(texts::kCannotConvertToImages));
  }
}

}  // namespace qor::neural_net_interface

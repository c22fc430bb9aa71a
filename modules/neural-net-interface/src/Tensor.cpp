/*
 * Implements a tensor as a shape, an element type and a byte buffer sized from them. The
 * shape-and-type constructors end in initialize(), which checks the type and allocates a
 * zero-filled buffer of total() elements; the data constructors then copy sizeInBytes() bytes in.
 * Copies duplicate both the buffer and the shape, and an ImageShape stays an ImageShape. slice()
 * and convertToFloat() build new tensors with plain shapes.
 */
#include "qor/neural_net_interface/Tensor.hpp"

#include <cstring>
#include <stdexcept>
#include <string>

#include "NeuralNetInterfaceTexts.hpp"

namespace qor::neural_net_interface {

namespace {

// Copying through the dynamic type keeps the layout, so a copied image tensor still passes
// ImageTensor::shape().
std::shared_ptr<Shape> _copyShape(const std::shared_ptr<Shape>& shape) {
  if (!shape) {
    return nullptr;
  }
  if (const auto imageShape = std::dynamic_pointer_cast<ImageShape>(shape)) {
    return std::make_shared<ImageShape>(*imageShape);
  }
  return std::make_shared<Shape>(*shape);
}

template <typename Source>
void _convert(const std::uint8_t* source, float* target, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    // memcpy reads each element without assuming alignment and without aliasing the byte buffer as
    // Source.
    Source value;
    std::memcpy(&value, source + static_cast<std::size_t>(i) * sizeof(Source), sizeof(Source));
    target[i] = static_cast<float>(value);
  }
}

}  // namespace

Tensor::Tensor(const Shape& shape, const UnderlyingDataType& type)
    : shape_(std::make_shared<Shape>(shape)), type_(type) {
  initialize();
}

Tensor::Tensor(const ImageShape& shape, const UnderlyingDataType& type)
    : shape_(std::make_shared<ImageShape>(shape)), type_(type) {
  initialize();
}

Tensor::Tensor(const std::uint8_t* data, const Shape& shape, const UnderlyingDataType& type)
    : Tensor(shape, type) {
  std::memcpy(data_.data(), data, sizeInBytes());
}

Tensor::Tensor(const std::uint8_t* data, const ImageShape& shape, const UnderlyingDataType& type)
    : Tensor(shape, type) {
  std::memcpy(data_.data(), data, sizeInBytes());
}

Tensor::~Tensor() = default;

Tensor::Tensor(const Tensor& other)
    : shape_(_copyShape(other.shape_)),
      type_(other.type_),
      data_(other.data_),
      elementSize_(other.elementSize_) {}

Tensor& Tensor::operator=(const Tensor& other) {
  if (this != &other) {
    shape_ = _copyShape(other.shape_);
    type_ = other.type_;
    data_ = other.data_;
    elementSize_ = other.elementSize_;
  }
  return *this;
}

void Tensor::initialize() {
  const auto typeValue = static_cast<std::int32_t>(type_);
  // Values outside the FLOAT32..UINT64 range are refused before the element size is looked up.
  if (typeValue < static_cast<std::int32_t>(UnderlyingDataType::FLOAT32) ||
      typeValue > static_cast<std::int32_t>(UnderlyingDataType::UINT64)) {
    throw std::runtime_error(std::string(texts::kUnsupportedUnderlyingDataType));
  }
  elementSize_ = elementSizeOf(type_);
  const std::int32_t count = shape_->total();
  // total() already throws on a dimension of 0 or below, so this catches a product that wrapped in
  // 32 bits: {65536, 65536} gives 2^32, which narrows to 0.
  if (count <= 0) {
    throw std::runtime_error(texts::unableToInitializeTensor(count));
  }
  data_.resize(static_cast<std::size_t>(count) * elementSize_, 0);
}

std::size_t Tensor::sizeInBytes() const {
  const std::int32_t count = shape_->total();
  if (count < 0) {
    throw std::runtime_error(texts::unableToInitializeTensor(count));
  }
  return static_cast<std::size_t>(count) * elementSize_;
}

std::vector<float> Tensor::flattenAsFloat() const {
  if (type_ != UnderlyingDataType::FLOAT32) {
    throw std::runtime_error(std::string(texts::kUnderlyingTypeMustBeFloat));
  }
  const std::int32_t count = shape_->total();
  if (count < 1) {
    return {};
  }
  std::vector<float> values(static_cast<std::size_t>(count));
  std::memcpy(values.data(), data_.data(), values.size() * sizeof(float));
  return values;
}

// Fixes the leading dimensions at the given indices and copies the remaining block into a new
// tensor with those dimensions set to 1. For shape {2, 3, 4, 5} and indices {1, 2}, the first step
// gives {1, 3, 4, 5}, stride 60 and offset 60. The second gives {1, 1, 4, 5}, stride 20 and offset
// 100, so 20 elements are copied from element 100.
std::shared_ptr<Tensor> Tensor::slice(const std::vector<std::size_t>& indices) const {
  if (indices.empty()) {
    throw std::runtime_error(std::string(texts::kNoSliceIndex));
  }
  const Shape& dims = *shape_;
  // At least one dimension must stay unindexed.
  if (indices.size() + 1 > dims.size()) {
    throw std::runtime_error(std::string(texts::kTooManySliceIndices));
  }
  Shape newDims(dims.begin(), dims.end());
  std::int64_t offset = 0;
  for (std::size_t j = 0; j < indices.size(); ++j) {
    // Indices are used as signed 32-bit values; one that does not fit is
    // refused rather than read outside the buffer.
    const auto index = static_cast<std::int32_t>(indices[j]);
    if (index < 0 || index >= dims[j]) {
      throw std::runtime_error(std::string(texts::kSliceIndexOutOfBounds));
    }
    newDims[j] = 1;
    // With the fixed dimensions set to 1, total() equals the product of the later dimensions,
    // which is the stride of dimension j.
    const std::int64_t stride = newDims.total();
    offset += stride * index;
  }
  return std::make_shared<Tensor>(data_.data() + offset * static_cast<std::int64_t>(elementSize_),
                                  newDims, type_);
}

// Converts every element to float in a new FLOAT32 tensor of the same dimensions. The shape is
// copied as a plain Shape, so an image layout is not carried over, and integers above 2^24 may
// lose precision.
std::shared_ptr<Tensor> Tensor::convertToFloat() const {
  auto result =
      std::make_shared<Tensor>(Shape(shape_->begin(), shape_->end()), UnderlyingDataType::FLOAT32);
  const std::int32_t count = shape_->total();
  auto* target = reinterpret_cast<float*>(result->data());
  const std::uint8_t* source = data_.data();
  switch (type_) {
    case UnderlyingDataType::FLOAT32:
      _convert<float>(source, target, count);
      break;
    case UnderlyingDataType::FLOAT64:
      _convert<double>(source, target, count);
      break;
    case UnderlyingDataType::UINT8:
      _convert<std::uint8_t>(source, target, count);
      break;
    case UnderlyingDataType::INT32:
      _convert<std::int32_t>(source, target, count);
      break;
    case UnderlyingDataType::UINT32:
      _convert<std::uint32_t>(source, target, count);
      break;
    case UnderlyingDataType::INT64:
      _convert<std::int64_t>(source, target, count);
      break;
    case UnderlyingDataType::UINT64:
      _convert<std::uint64_t>(source, target, count);
      break;
    default:
      throw std::runtime_error(std::string(texts::kUnsupportedUnderlyingDataType));
  }
  return result;
}

}  // namespace qor::neural_net_interface

/*
 * Describes an n-dimensional array by a data pointer, a shape, an element type and one stride per
 * dimension, counted in elements. One factory wraps caller memory without copying it; the other
 * allocates zeroed memory that the array owns. Both first run `_checkShape`, which rejects unknown
 * element types and dimensions below 1.
 */
#include "qor/neural_net_interface/platform/MultiArray.hpp"

#include <string>

namespace qor::neural_net_interface::platform {

// Element sizes are in bytes. 0 marks a value outside the listed types, which `_checkShape` uses
// to reject it.
std::size_t multiArrayElementSize(MultiArrayDataType type) {
  switch (type) {
    case MultiArrayDataType::UInt8:
      return 1;
    case MultiArrayDataType::Float16:
      return 2;
    case MultiArrayDataType::Float32:
    case MultiArrayDataType::Int32:
      return 4;
    case MultiArrayDataType::Double:
      return 8;
  }
  return 0;
}

namespace {

// An empty shape passes; such an array has `count()` 1.
bool _checkShape(const std::vector<std::int64_t>& shape, MultiArrayDataType dataType,
                 std::optional<Error>& error) {
  if (multiArrayElementSize(dataType) == 0) {
    error = Error{"unknown multi-array data type " +
                  std::to_string(static_cast<std::int64_t>(dataType))};
    return false;
  }
  for (const auto dim : shape) {
    if (dim < 1) {
      error = Error{"multi-array dimensions must be at least 1, got " + std::to_string(dim)};
      return false;
    }
  }
  return true;
}

}  // namespace

MultiArray::MultiArray(void* data, std::vector<std::int64_t> shape, MultiArrayDataType dataType,
                       std::vector<std::int64_t> strides)
    : data_(data), shape_(std::move(shape)), dataType_(dataType), strides_(std::move(strides)) {}

// Only the pointer is kept, so the caller's memory must outlive the array. Strides must match the
// shape's length and may be zero but not negative.
std::shared_ptr<MultiArray> MultiArray::initWithDataPointer(
    void* data, const std::vector<std::int64_t>& shape, MultiArrayDataType dataType,
    const std::vector<std::int64_t>& strides, std::optional<Error>& error) {
  if (data == nullptr) {
    error = Error{"multi-array data pointer is null"};
    return nullptr;
  }
  if (!_checkShape(shape, dataType, error)) {
    return nullptr;
  }
  if (strides.size() != shape.size()) {
    error = Error{"multi-array shape has " + std::to_string(shape.size()) + " dimensions but " +
                  std::to_string(strides.size()) + " strides"};
    return nullptr;
  }
  for (const auto stride : strides) {
    if (stride < 0) {
      error = Error{"multi-array strides must not be negative"};
      return nullptr;
    }
  }
  return std::shared_ptr<MultiArray>(new MultiArray(data, shape, dataType, strides));
}

std::shared_ptr<MultiArray> MultiArray::initWithShape(const std::vector<std::int64_t>& shape,
                                                      MultiArrayDataType dataType,
                                                      std::optional<Error>& error) {
  if (!_checkShape(shape, dataType, error)) {
    return nullptr;
  }
  std::shared_ptr<MultiArray> array(
      new MultiArray(/*data=*/nullptr, shape, dataType, denseStrides(shape)));
  // The byte size is `count()` times the element size; shape {2,3} of Float32 gives 6 × 4 = 24
  // zeroed bytes.
  array->owned_.assign(static_cast<std::size_t>(array->count()) * multiArrayElementSize(dataType),
                       0);
  // `data_` points into `owned_`, so `owned_` must never be resized after this, or the pointer
  // dangles.
  array->data_ = array->owned_.data();
  return array;
}

std::int64_t MultiArray::count() const {
  std::int64_t product = 1;
  for (const auto dim : shape_) {
    product *= dim;
  }
  return product;
}

std::vector<std::int64_t> MultiArray::denseStrides(const std::vector<std::int64_t>& shape) {
  std::vector<std::int64_t> strides(shape.size(), 1);
  // Strides are row-major: the last is 1, and each earlier one is the product of all later
  // dimensions, so shape {2,3,4} gives {12,4,1}. An empty shape gives no strides.
  for (std::size_t i = shape.size(); i-- > 1;) {
    strides[i - 1] = strides[i] * shape[i];
  }
  return strides;
}

}  // namespace qor::neural_net_interface::platform

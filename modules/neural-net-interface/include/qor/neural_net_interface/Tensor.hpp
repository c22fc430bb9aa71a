#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "qor/neural_net_interface/Export.hpp"
#include "qor/neural_net_interface/ImageShape.hpp"
#include "qor/neural_net_interface/Shape.hpp"
#include "qor/neural_net_interface/UnderlyingDataType.hpp"

namespace qor::neural_net_interface {

// The unit of data that goes into and comes out of every network: an owned,
// densely packed buffer in row-major order (last dimension fastest, machine
// byte order) with a shape and an element type. After construction the shape
// has no dynamic dimension and the buffer holds exactly its element count
// times the element size. Held through std::shared_ptr; an ImageTensor is
// passed where a Tensor is expected.
//
// No lock: any number of threads may call the const operations at once;
// writing through data() or calling initialize() needs the caller to keep
// other users away. Two tensors never share a buffer. All refusals are
// std::runtime_error with a fixed text; a constructor that throws leaves
// nothing behind.
class QOR_NEURAL_NET_INTERFACE_API Tensor {
 public:
  // A zero-filled tensor. The Shape overload keeps a plain Shape copy, the
  // ImageShape overload keeps the layout.
  Tensor(const Shape& shape, const UnderlyingDataType& type);
  Tensor(const ImageShape& shape, const UnderlyingDataType& type);

  // As above, then copies sizeInBytes() bytes from `data`, which must hold at
  // least that many; the pointer is not kept.
  Tensor(const std::uint8_t* data, const Shape& shape, const UnderlyingDataType& type);
  Tensor(const std::uint8_t* data, const ImageShape& shape, const UnderlyingDataType& type);

  virtual ~Tensor();

  // Copies own their own shape object and buffer.
  Tensor(const Tensor& other);
  Tensor& operator=(const Tensor& other);

  // Checks the element type, sets the element size and sizes the buffer to
  // the shape's element count, keeping bytes already present and zero-filling
  // new ones. Throws "Unsupported underlying data type!", the dynamic-shape
  // text of Shape::total(), or "Unable to initialize tensor with <n> elements!".
  void initialize();

  // The shape's element count times the element size.
  std::size_t sizeInBytes() const;

  std::uint8_t* data() { return data_.data(); }
  const std::uint8_t* data() const { return data_.data(); }

  UnderlyingDataType type() const { return type_; }

  // The tensor's own shape object, shared, not a copy.
  std::shared_ptr<Shape> shape() const { return shape_; }

  // A copy of all elements; throws "Underlying type must be float!" unless
  // the type is FLOAT32.
  std::vector<float> flattenAsFloat() const;

  // A new plain Tensor holding the part selected by leading indices: each
  // index fixes one leading dimension to size 1. At least one dimension stays
  // unsliced. Throws "No slice index was provided!", "Too many slice indices!"
  // or "Slice index out of bounds!".
  std::shared_ptr<Tensor> slice(const std::vector<std::size_t>& indices) const;

  // A new FLOAT32 tensor with a plain Shape of the same dimensions.
  std::shared_ptr<Tensor> convertToFloat() const;

 protected:
  // For ImageTensor's batch constructor, which sets type and shape itself.
  Tensor() = default;

  std::shared_ptr<Shape> shape_;
  UnderlyingDataType type_ = UnderlyingDataType::UNDEFINED;
  std::vector<std::uint8_t> data_;
  std::uint64_t elementSize_ = 0;
};

}  // namespace qor::neural_net_interface

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "qor/neural_net_interface/Export.hpp"
#include "qor/neural_net_interface/platform/PlatformError.hpp"

namespace qor::neural_net_interface::platform {

// Element types of a multi-array (the values follow the runtime's own
// numbering: a kind in the high bits, the width in bits in the low ones).
enum class MultiArrayDataType : std::int64_t {
  Float16 = 0x10000 | 16,
  Float32 = 0x10000 | 32,
  Double = 0x10000 | 64,
  Int32 = 0x20000 | 32,
  // Ours: the 8-bit pixels of an image tensor, handed to the network without
  // a float copy of the whole image beside its own.
  UInt8 = 0x30000 | 8,
};

// Bytes per element of `type`, 0 for a value outside the enumeration.
QOR_NEURAL_NET_INTERFACE_API std::size_t multiArrayElementSize(MultiArrayDataType type);

// An n-dimensional array of numbers: shape, element type, strides in
// elements, and a data pointer that is either its own buffer or foreign
// memory it does not own. Immutable after creation apart from the elements.
class QOR_NEURAL_NET_INTERFACE_API MultiArray {
 public:
  // Wraps `data` without copying and without taking ownership: the memory
  // must outlive the array. Returns nullptr and sets `error` when `data` is
  // null, the type is unknown, shape and strides differ in length, a
  // dimension is below 1 or a stride below 0.
  static std::shared_ptr<MultiArray> initWithDataPointer(void* data,
                                                         const std::vector<std::int64_t>& shape,
                                                         MultiArrayDataType dataType,
                                                         const std::vector<std::int64_t>& strides,
                                                         std::optional<Error>& error);

  // A zero-filled, densely packed row-major array owning its buffer; the
  // same refusals as above.
  static std::shared_ptr<MultiArray> initWithShape(const std::vector<std::int64_t>& shape,
                                                   MultiArrayDataType dataType,
                                                   std::optional<Error>& error);

  void* dataPointer() const { return data_; }
  const std::vector<std::int64_t>& shape() const { return shape_; }
  const std::vector<std::int64_t>& strides() const { return strides_; }
  MultiArrayDataType dataType() const { return dataType_; }

  // The number of elements, the product of the shape.
  std::int64_t count() const;

  // Row-major strides of a densely packed array of `shape`.
  static std::vector<std::int64_t> denseStrides(const std::vector<std::int64_t>& shape);

 private:
  MultiArray(void* data, std::vector<std::int64_t> shape, MultiArrayDataType dataType,
             std::vector<std::int64_t> strides);

  std::vector<std::uint8_t> owned_;
  void* data_;
  std::vector<std::int64_t> shape_;
  MultiArrayDataType dataType_;
  std::vector<std::int64_t> strides_;
};

}  // namespace qor::neural_net_interface::platform

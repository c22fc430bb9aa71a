#include "MultiArrayConversion.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace qor::neural_net_interface::platform {

namespace {

// Element `k` of a row that starts at `row` and steps `step` elements, as a
// float. The copy through memcpy reads foreign memory of any alignment.
template <class T>
float _elementAsFloat(const std::uint8_t* row, std::int64_t k, std::int64_t step) {
  T value;
  std::memcpy(&value, row + k * step * static_cast<std::int64_t>(sizeof(T)), sizeof(T));
  return static_cast<float>(value);
}

// Copies the elements of `base` (of `shape` and `strides`, in elements of T)
// in row-major order into `target` as floats, one innermost row at a time:
// a row of densely packed floats is copied whole, any other row converted in
// a loop of its own type.
template <class T>
void _convertRows(const std::uint8_t* base, const std::vector<std::int64_t>& shape,
                  const std::vector<std::int64_t>& strides, std::int64_t count, float* target) {
  if (shape.empty()) {
    *target = _elementAsFloat<T>(base, 0, 0);
    return;
  }
  const std::size_t outer = shape.size() - 1;
  const std::int64_t inner = shape.back();
  const std::int64_t step = strides.back();
  std::vector<std::int64_t> index(outer, 0);
  std::int64_t offset = 0;
  for (std::int64_t done = 0; done < count; done += inner, target += inner) {
    const std::uint8_t* row = base + offset * static_cast<std::int64_t>(sizeof(T));
    if (std::is_same_v<T, float> && step == 1) {
      std::memcpy(target, row, static_cast<std::size_t>(inner) * sizeof(float));
    } else {
      for (std::int64_t k = 0; k < inner; ++k) {
        target[k] = _elementAsFloat<T>(row, k, step);
      }
    }
    // Advance the outer multi-index like an odometer, keeping the element
    // offset in step through the strides.
    for (std::size_t d = outer; d-- > 0;) {
      ++index[d];
      offset += strides[d];
      if (index[d] < shape[d]) {
        break;
      }
      offset -= strides[d] * shape[d];
      index[d] = 0;
    }
  }
}

std::vector<int> _blobDims(const cv::Mat& blob) {
  return std::vector<int>(blob.size.p, blob.size.p + blob.dims);
}

std::string _text(const std::vector<std::int64_t>& dims, const ShapeConstraint* ranges) {
  // std::to_string, unlike a stream, never groups digits as a process locale
  // may.
  std::string text = "(";
  for (std::size_t i = 0; i < dims.size(); ++i) {
    text += i > 0 ? ", " : "";
    if (ranges != nullptr && ranges->sizeRangeForDimension.at(i).length > 0) {
      text += "?";
    } else {
      text += std::to_string(dims[i]);
    }
  }
  return text + ")";
}

bool _isFree(const MultiArrayConstraint& constraint, std::size_t dimension) {
  return constraint.shapeConstraint &&
         constraint.shapeConstraint->sizeRangeForDimension.size() == constraint.shape.size() &&
         constraint.shapeConstraint->sizeRangeForDimension[dimension].length > 0;
}

int _cvDepth(MultiArrayDataType type) {
  switch (type) {
    case MultiArrayDataType::Float16:
      return CV_16F;
    case MultiArrayDataType::Float32:
      return CV_32F;
    case MultiArrayDataType::Double:
      return CV_64F;
    case MultiArrayDataType::Int32:
      return CV_32S;
    case MultiArrayDataType::UInt8:
      return CV_8U;
  }
  throw std::runtime_error("unknown multi-array data type");
}

// The element count of `dims`, or 0 when it is not a count at all (a
// dimension below 1, or a product beyond 64 bits, which a model file may
// declare).
std::int64_t _product(const std::vector<std::int64_t>& dims) {
  std::int64_t product = 1;
  for (const auto dim : dims) {
    if (dim < 1 || __builtin_mul_overflow(product, dim, &product)) {
      return 0;
    }
  }
  return product;
}

}  // namespace

void multiArrayToBlob(const MultiArray& array, cv::Mat& blob) {
  const auto& shape = array.shape();
  std::vector<int> sizes;
  for (const auto dim : shape) {
    if (dim > INT_MAX) {
      throw std::runtime_error("a multi-array dimension is too large for the network");
    }
    sizes.push_back(static_cast<int>(dim));
  }
  if (sizes.empty()) {
    sizes.push_back(1);
  }
  blob.create(static_cast<int>(sizes.size()), sizes.data(), CV_32F);
  auto* target = blob.ptr<float>();
  const auto* base = static_cast<const std::uint8_t*>(array.dataPointer());
  const std::int64_t count = array.count();
  const auto& strides = array.strides();
  switch (array.dataType()) {
    case MultiArrayDataType::Float32:
      _convertRows<float>(base, shape, strides, count, target);
      break;
    case MultiArrayDataType::Int32:
      _convertRows<std::int32_t>(base, shape, strides, count, target);
      break;
    case MultiArrayDataType::UInt8:
      _convertRows<std::uint8_t>(base, shape, strides, count, target);
      break;
    case MultiArrayDataType::Double:
      _convertRows<double>(base, shape, strides, count, target);
      break;
    case MultiArrayDataType::Float16:
      _convertRows<cv::float16_t>(base, shape, strides, count, target);
      break;
    default:
      std::fill(target, target + count, 0.0f);
  }
}

cv::Mat multiArrayToBlob(const MultiArray& array) {
  cv::Mat blob;
  multiArrayToBlob(array, blob);
  return blob;
}

bool blobFitsConstraint(const cv::Mat& blob, const FeatureDescription& description,
                        std::string& problem) {
  if (!description.multiArrayConstraint || description.multiArrayConstraint->shape.empty()) {
    return true;
  }
  const auto& constraint = *description.multiArrayConstraint;
  std::vector<int> dims = _blobDims(blob);
  // OpenCV keeps a one-dimensional blob of n elements as n x 1.
  if (constraint.shape.size() == 1 && dims.size() == 2 && dims[1] == 1) {
    dims.pop_back();
  }
  bool fits = dims.size() == constraint.shape.size();
  for (std::size_t i = 0; fits && i < dims.size(); ++i) {
    fits = _isFree(constraint, i) || dims[i] == constraint.shape[i];
  }
  if (!fits) {
    const ShapeConstraint* ranges =
        constraint.shapeConstraint &&
                constraint.shapeConstraint->sizeRangeForDimension.size() == constraint.shape.size()
            ? &*constraint.shapeConstraint
            : nullptr;
    problem = "the input " + description.name + " has the shape " +
              _text(std::vector<std::int64_t>(dims.begin(), dims.end()), /*ranges=*/nullptr) +
              " but the model takes " + _text(constraint.shape, ranges);
  }
  return fits;
}

std::shared_ptr<MultiArray> blobToMultiArray(const cv::Mat& blob,
                                             const FeatureDescription& description) {
  const std::vector<int> blobDims = _blobDims(blob);
  std::vector<std::int64_t> shape(blobDims.begin(), blobDims.end());
  const auto total = static_cast<std::int64_t>(blob.total());
  MultiArrayDataType type = MultiArrayDataType::Float32;
  if (description.multiArrayConstraint) {
    const auto& constraint = *description.multiArrayConstraint;
    type = constraint.dataType;
    // OpenCV keeps at least two dimensions and may flatten others; the
    // declared dimensions win where they describe the same elements.
    std::vector<std::int64_t> declared = constraint.shape;
    std::vector<std::size_t> free;
    for (std::size_t i = 0; i < declared.size(); ++i) {
      if (_isFree(constraint, i)) {
        free.push_back(i);
      }
    }
    if (declared.size() == shape.size()) {
      for (const auto i : free) {
        declared[i] = shape[i];
      }
    } else if (free.size() == 1) {
      declared[free.front()] = 1;
      const std::int64_t fixed = _product(declared);
      declared[free.front()] = fixed > 0 && total % fixed == 0 ? total / fixed : 0;
    } else if (!free.empty()) {
      declared.clear();
    }
    if (!declared.empty() && _product(declared) == total && total > 0) {
      shape = declared;
    }
  }
  std::optional<Error> error;
  auto array = MultiArray::initWithShape(shape, type, error);
  if (!array) {
    throw std::runtime_error(error ? error->localizedDescription : "cannot create an output");
  }
  cv::Mat dense = blob.isContinuous() ? blob : blob.clone();
  cv::Mat converted;
  dense.convertTo(converted, _cvDepth(type));
  std::memcpy(array->dataPointer(), converted.data,
              static_cast<std::size_t>(total) * multiArrayElementSize(type));
  return array;
}

}  // namespace qor::neural_net_interface::platform

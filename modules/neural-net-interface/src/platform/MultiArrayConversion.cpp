#include "MultiArrayConversion.hpp"

#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

namespace qor::neural_net_interface::platform {

namespace {

float _readElement(const std::uint8_t* base, std::int64_t offset, MultiArrayDataType type) {
  switch (type) {
    case MultiArrayDataType::Float32: {
      float value;
      std::memcpy(&value, base + offset * 4, 4);
      return value;
    }
    case MultiArrayDataType::Int32: {
      std::int32_t value;
      std::memcpy(&value, base + offset * 4, 4);
      return static_cast<float>(value);
    }
    case MultiArrayDataType::Double: {
      double value;
      std::memcpy(&value, base + offset * 8, 8);
      return static_cast<float>(value);
    }
    case MultiArrayDataType::Float16: {
      cv::float16_t value;
      std::memcpy(&value, base + offset * 2, 2);
      return static_cast<float>(value);
    }
  }
  return 0.0f;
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

cv::Mat multiArrayToBlob(const MultiArray& array) {
  const auto& shape = array.shape();
  const auto& strides = array.strides();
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
  cv::Mat blob(static_cast<int>(sizes.size()), sizes.data(), CV_32F);
  auto* target = blob.ptr<float>();
  const auto* base = static_cast<const std::uint8_t*>(array.dataPointer());
  const std::int64_t count = array.count();
  std::vector<std::int64_t> index(shape.size(), 0);
  std::int64_t offset = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    target[i] = _readElement(base, offset, array.dataType());
    // Advance the multi-index like an odometer, keeping the element offset
    // in step through the strides.
    for (std::size_t d = shape.size(); d-- > 0;) {
      ++index[d];
      offset += strides[d];
      if (index[d] < shape[d]) {
        break;
      }
      offset -= strides[d] * shape[d];
      index[d] = 0;
    }
  }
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
              _text(std::vector<std::int64_t>(dims.begin(), dims.end()), nullptr) +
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

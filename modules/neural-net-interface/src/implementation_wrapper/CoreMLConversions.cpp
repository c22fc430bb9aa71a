/*
 * Helpers between the platform's prediction results and the interface's tensors: they order layer
 * names, turn declared platform shapes into Shape values with -1 for sizes that can vary, build
 * tensors from a result's multi-arrays and count the outputs that hold an unexpected NaN. After
 * each prediction the network wrapper calls _convertOutputFeatures and then
 * _countNotANumberOutputs on its result, which adds to a thread_local counter.
 * takeNotANumberOutputs reads that counter and resets it, so each reading covers the calling
 * thread's passes since its last read.
 */
#include "CoreMLConversions.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "NeuralNetInterfaceTexts.hpp"
#include "qor/neural_net_interface/ImageTensor.hpp"
#include "qor/neural_net_interface/NotANumberOutputs.hpp"

namespace qor::neural_net_interface::implementation_wrapper {

namespace {

// The number at the start of `text` as std::stoi reads it (leading white
// space, an optional sign, decimal digits; the rest ignored), or nothing
// when there are no digits or the value leaves the 32-bit range.
std::optional<int> _leadingNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t firstDigit = i;
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Allows one past INT_MAX so that "-2147483648" still reads, and stops at once so that a long
    // run of digits cannot grow value without bound; "2147483649" gives nothing here.
    if (value > static_cast<long long>(INT_MAX) + 1) {
      return std::nullopt;
    }
  }
  if (i == firstDigit) {
    return std::nullopt;
  }
  value = negative ? -value : value;
  // Catches "2147483648" and "+2147483648", which passed the digit loop. For example, "12abc"
  // gives 12 and " -7x" gives -7.
  if (value < INT_MIN || value > INT_MAX) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

bool _layerNameLess(const std::string& a, const std::string& b) {
  const auto numberA = _leadingNumber(a);
  const auto numberB = _leadingNumber(b);
  // When both names are numbered, "2_conv" sorts before "10_pool", though byte order would put it
  // after. Equal numbers, as in "1a" and "1b", are equivalent, and neither is less.
  if (numberA && numberB) {
    return *numberA < *numberB;
  }
  // If only one name or neither is numbered, plain std::string comparison decides.
  return a < b;
}

// The outputs that held a NaN where trained weights should give numbers, in
// the passes this thread ran since takeNotANumberOutputs last read them.
thread_local std::size_t notANumberOutputs = 0;

// Throws for element types other than these two, so an output of such a type makes
// _convertOutputFeatures throw.
UnderlyingDataType _tensorType(platform::MultiArrayDataType type) {
  switch (type) {
    case platform::MultiArrayDataType::Float32:
      return UnderlyingDataType::FLOAT32;
    case platform::MultiArrayDataType::Int32:
      return UnderlyingDataType::INT32;
    default:
      throw std::runtime_error(std::string(texts::kUnsupportedDataType));
  }
}

}  // namespace

void _sortLayerNames(std::vector<std::string>& names) {
  for (std::size_t i = 1; i < names.size(); ++i) {
    std::size_t j = i;
    // Moves each name left past every neighbour it is strictly less than, so equivalent names keep
    // their given order.
    while (j > 0 && _layerNameLess(names[j], names[j - 1])) {
      std::swap(names[j], names[j - 1]);
      --j;
    }
  }
}

std::shared_ptr<Shape> _coreMLShapeToShape(
    const std::vector<std::int64_t>& shape, const std::vector<platform::SizeRange>* sizeRanges,
    const std::vector<std::vector<std::int64_t>>* enumeratedShapes) {
  auto result = std::make_shared<Shape>();
  for (std::size_t i = 0; i < shape.size(); ++i) {
    // A size range counts only when there is one for every dimension. A range of length above 1
    // means the size can vary there.
    if (sizeRanges != nullptr && sizeRanges->size() == shape.size() &&
        (*sizeRanges)[i].length > 1) {
      result->push_back(-1);
    } else {
      result->push_back(static_cast<int>(shape[i]));
    }
  }
  if (enumeratedShapes != nullptr) {
    // A dimension keeps its size only if every enumerated shape has that same size there. For
    // example, with enumerated {1,3,224,224} and {1,3,320,320} and declared {1,3,224,224}, the
    // result is {1,3,-1,-1}. Dimensions already -1 or 0 are skipped.
    for (std::size_t j = 0; j < result->size(); ++j) {
      if ((*result)[j] <= 0) {
        continue;
      }
      for (const auto& enumerated : *enumeratedShapes) {
        if (j >= enumerated.size() || enumerated[j] != (*result)[j]) {
          (*result)[j] = -1;
          break;
        }
      }
    }
  }
  return result;
}

std::unordered_map<std::string, std::shared_ptr<Tensor>> _convertOutputFeatures(
    const platform::FeatureProvider& result, const std::vector<std::string>& outputNames) {
  std::unordered_map<std::string, std::shared_ptr<Tensor>> tensors;
  // Names are read in the order given. A repeated name overwrites its own entry, and a missing one
  // throws before the later names are read.
  for (const auto& name : outputNames) {
    const auto value = result.featureValueForName(name);
    if (!value) {
      throw std::invalid_argument(std::string(texts::kOutputLayerNotFound) + name);
    }
    switch (value->type()) {
      case platform::FeatureType::MultiArray: {
        const auto array = value->multiArrayValue();
        const auto dims = _coreMLShapeToShape(array->shape(), /*sizeRanges=*/nullptr,
                                              /*enumeratedShapes=*/nullptr);
        const UnderlyingDataType type = _tensorType(array->dataType());
        // The tensor is built over the array's raw bytes with the element type that _tensorType
        // names.
        const auto* data = static_cast<const std::uint8_t*>(array->dataPointer());
        // Four dimensions, such as {1,3,224,224}, are taken as NCHW image data. Any other rank
        // becomes a plain Tensor.
        if (dims->size() == 4) {
          tensors[name] =
              std::make_shared<ImageTensor>(data, ImageShape(*dims, TensorLayout::NCHW), type);
        } else {
          tensors[name] = std::make_shared<Tensor>(data, *dims, type);
        }
        break;
      }
      case platform::FeatureType::String:
        throw std::runtime_error(std::string(texts::kStringOutputNotImplemented));
      case platform::FeatureType::Dictionary:
        throw std::runtime_error(std::string(texts::kDictionaryOutputNotImplemented));
      // Kinds without a case here are only reported on standard error, and the name then gets no
      // entry in the map. Callers must not expect one entry per requested name.
      default:
        std::fprintf(stderr, "%s\n",
                     texts::featureTypeNotSupported(static_cast<long>(value->type())).c_str());
        break;
    }
  }
  return tensors;
}

bool _namedUntrained(const platform::ModelDescription& description, const std::string& output) {
  const auto entry =
      description.creatorDefinedMetadata.find(std::string(texts::kUntrainedOutputsKey));
  if (entry == description.creatorDefinedMetadata.end()) {
    return false;
  }
  std::istringstream list(entry->second);
  // Names are split only at commas and compared exactly. In "a, b" the second name is " b", space
  // included, which does not match "b".
  for (std::string name; std::getline(list, name, ',');) {
    if (name == output) {
      return true;
    }
  }
  return false;
}

void _countNotANumberOutputs(
    const std::unordered_map<std::string, std::shared_ptr<Tensor>>& outputs,
    const platform::ModelDescription& description) {
  for (const auto& [name, tensor] : outputs) {
    if (!tensor || tensor->type() != UnderlyingDataType::FLOAT32) {
      continue;
    }
    const auto* values = reinterpret_cast<const float*>(tensor->data());
    // The byte size divided by the size of a float gives the element count. One NaN or many in an
    // output adds just one to the counter.
    const std::size_t count = tensor->sizeInBytes() / sizeof(float);
    // The metadata is looked at only for an output that holds a NaN, which a
    // pass of trained weights seldom gives.
    if (std::any_of(values, values + count, [](float value) { return std::isnan(value); }) &&
        !_namedUntrained(description, name)) {
      ++notANumberOutputs;
    }
  }
}

}  // namespace qor::neural_net_interface::implementation_wrapper

namespace qor::neural_net_interface {

// Returns the calling thread's count and sets it to zero in one step. Because the counter is
// thread_local, it needs no lock and never includes another thread's passes.
std::size_t takeNotANumberOutputs() noexcept {
  return std::exchange(implementation_wrapper::notANumberOutputs, 0);
}

}  // namespace qor::neural_net_interface

#include "OnnxGraphReader.hpp"

#include <limits>
#include <set>
#include <stdexcept>

namespace qor::neural_net_interface::platform {

namespace {

// Field numbers of onnx.proto that this reader looks at.
constexpr std::uint32_t kModelGraph = 7;
constexpr std::uint32_t kGraphInitializer = 5;
constexpr std::uint32_t kGraphInput = 11;
constexpr std::uint32_t kGraphOutput = 12;
constexpr std::uint32_t kGraphSparseInitializer = 15;
constexpr std::uint32_t kTensorName = 8;
constexpr std::uint32_t kSparseTensorValues = 1;
constexpr std::uint32_t kValueInfoName = 1;
constexpr std::uint32_t kValueInfoType = 2;
constexpr std::uint32_t kTypeTensor = 1;
constexpr std::uint32_t kTypeSequence = 4;
constexpr std::uint32_t kTypeMap = 5;
constexpr std::uint32_t kTypeSparseTensor = 8;
constexpr std::uint32_t kTensorTypeElementType = 1;
constexpr std::uint32_t kTensorTypeShape = 2;
constexpr std::uint32_t kShapeDimension = 1;
constexpr std::uint32_t kDimensionValue = 1;
constexpr std::uint32_t kDimensionParameter = 2;

// ONNX TensorProto.DataType values.
constexpr std::int32_t kOnnxFloat = 1;
constexpr std::int32_t kOnnxString = 8;
constexpr std::int32_t kOnnxFloat16 = 10;
constexpr std::int32_t kOnnxDouble = 11;
constexpr std::int32_t kOnnxComplex64 = 14;
constexpr std::int32_t kOnnxComplex128 = 15;
constexpr std::int32_t kOnnxBFloat16 = 16;

enum class _WireType : std::uint32_t { Varint = 0, Fixed64 = 1, Bytes = 2, Fixed32 = 5 };

// Reads one message's fields from a byte range; every read is bounds-checked.
class _WireReader {
 public:
  explicit _WireReader(std::string_view bytes) : bytes_(bytes) {}

  bool atEnd() const { return position_ >= bytes_.size(); }

  // The next field's number and wire type.
  std::pair<std::uint32_t, _WireType> tag() {
    const std::uint64_t key = varint();
    const auto wireType = static_cast<std::uint32_t>(key & 7);
    if (wireType != 0 && wireType != 1 && wireType != 2 && wireType != 5) {
      throw std::runtime_error("unsupported protocol-buffer wire type " + std::to_string(wireType));
    }
    const std::uint64_t field = key >> 3;
    if (field == 0 || field > std::numeric_limits<std::uint32_t>::max()) {
      throw std::runtime_error("invalid protocol-buffer field number");
    }
    return {static_cast<std::uint32_t>(field), static_cast<_WireType>(wireType)};
  }

  std::uint64_t varint() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (atEnd()) {
        throw std::runtime_error("truncated protocol-buffer varint");
      }
      const auto byte = static_cast<std::uint8_t>(bytes_[position_++]);
      value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) {
        return value;
      }
    }
    throw std::runtime_error("overlong protocol-buffer varint");
  }

  std::string_view lengthDelimited() {
    const std::uint64_t length = varint();
    if (length > bytes_.size() - position_) {
      throw std::runtime_error("truncated protocol-buffer field");
    }
    const std::string_view field = bytes_.substr(position_, length);
    position_ += length;
    return field;
  }

  void skip(_WireType wireType) {
    switch (wireType) {
      case _WireType::Varint:
        varint();
        return;
      case _WireType::Fixed64:
        advance(8);
        return;
      case _WireType::Fixed32:
        advance(4);
        return;
      case _WireType::Bytes:
        lengthDelimited();
        return;
    }
  }

  // A length-delimited field that this reader must understand.
  std::string_view expectBytes(_WireType wireType) {
    if (wireType != _WireType::Bytes) {
      throw std::runtime_error("unexpected protocol-buffer wire type for a message field");
    }
    return lengthDelimited();
  }

  std::uint64_t expectVarint(_WireType wireType) {
    if (wireType != _WireType::Varint) {
      throw std::runtime_error("unexpected protocol-buffer wire type for a number field");
    }
    return varint();
  }

 private:
  void advance(std::size_t count) {
    if (count > bytes_.size() - position_) {
      throw std::runtime_error("truncated protocol-buffer field");
    }
    position_ += count;
  }

  std::string_view bytes_;
  std::size_t position_ = 0;
};

void _readDimension(std::string_view bytes, OnnxValueInfo::Dimension& dimension) {
  _WireReader reader(bytes);
  while (!reader.atEnd()) {
    const auto [field, wireType] = reader.tag();
    if (field == kDimensionValue) {
      dimension.value = static_cast<std::int64_t>(reader.expectVarint(wireType));
    } else if (field == kDimensionParameter) {
      dimension.parameter = std::string(reader.expectBytes(wireType));
    } else {
      reader.skip(wireType);
    }
  }
}

void _readTensorType(std::string_view bytes, OnnxValueInfo& info) {
  _WireReader reader(bytes);
  while (!reader.atEnd()) {
    const auto [field, wireType] = reader.tag();
    if (field == kTensorTypeElementType) {
      info.elementType = static_cast<std::int32_t>(reader.expectVarint(wireType));
    } else if (field == kTensorTypeShape) {
      info.hasShape = true;
      info.dimensions.clear();
      _WireReader shape(reader.expectBytes(wireType));
      while (!shape.atEnd()) {
        const auto [shapeField, shapeWireType] = shape.tag();
        if (shapeField == kShapeDimension) {
          _readDimension(shape.expectBytes(shapeWireType), info.dimensions.emplace_back());
        } else {
          shape.skip(shapeWireType);
        }
      }
    } else {
      reader.skip(wireType);
    }
  }
}

OnnxValueInfo _readValueInfo(std::string_view bytes) {
  OnnxValueInfo info;
  _WireReader reader(bytes);
  while (!reader.atEnd()) {
    const auto [field, wireType] = reader.tag();
    if (field == kValueInfoName) {
      info.name = std::string(reader.expectBytes(wireType));
    } else if (field == kValueInfoType) {
      _WireReader type(reader.expectBytes(wireType));
      while (!type.atEnd()) {
        const auto [typeField, typeWireType] = type.tag();
        if (typeField == kTypeTensor || typeField == kTypeSparseTensor) {
          info.kind = typeField == kTypeTensor ? OnnxValueInfo::Kind::Tensor
                                               : OnnxValueInfo::Kind::SparseTensor;
          _readTensorType(type.expectBytes(typeWireType), info);
        } else if (typeField == kTypeSequence) {
          info.kind = OnnxValueInfo::Kind::Sequence;
          type.skip(typeWireType);
        } else if (typeField == kTypeMap) {
          info.kind = OnnxValueInfo::Kind::Map;
          type.skip(typeWireType);
        } else {
          type.skip(typeWireType);
        }
      }
    } else {
      reader.skip(wireType);
    }
  }
  return info;
}

std::string _readTensorName(std::string_view bytes) {
  std::string name;
  _WireReader reader(bytes);
  while (!reader.atEnd()) {
    const auto [field, wireType] = reader.tag();
    if (field == kTensorName) {
      name = std::string(reader.expectBytes(wireType));
    } else {
      reader.skip(wireType);
    }
  }
  return name;
}

std::string _readSparseTensorName(std::string_view bytes) {
  std::string name;
  _WireReader reader(bytes);
  while (!reader.atEnd()) {
    const auto [field, wireType] = reader.tag();
    if (field == kSparseTensorValues) {
      name = _readTensorName(reader.expectBytes(wireType));
    } else {
      reader.skip(wireType);
    }
  }
  return name;
}

MultiArrayDataType _multiArrayType(std::int32_t elementType) {
  switch (elementType) {
    case kOnnxFloat16:
      return MultiArrayDataType::Float16;
    case kOnnxDouble:
      return MultiArrayDataType::Double;
    case kOnnxFloat:
    case kOnnxBFloat16:
    case 0:
      return MultiArrayDataType::Float32;
    default:
      return MultiArrayDataType::Int32;
  }
}

FeatureDescription _describe(const OnnxValueInfo& info) {
  FeatureDescription description;
  description.name = info.name;
  switch (info.kind) {
    case OnnxValueInfo::Kind::Tensor:
    case OnnxValueInfo::Kind::SparseTensor:
      break;
    case OnnxValueInfo::Kind::Sequence:
      description.type = FeatureType::Sequence;
      return description;
    case OnnxValueInfo::Kind::Map:
      description.type = FeatureType::Dictionary;
      return description;
    case OnnxValueInfo::Kind::Other:
      description.type = FeatureType::Invalid;
      return description;
  }
  if (info.elementType == kOnnxString) {
    description.type = FeatureType::String;
    return description;
  }
  if (info.elementType == kOnnxComplex64 || info.elementType == kOnnxComplex128) {
    description.type = FeatureType::Invalid;
    return description;
  }
  description.type = FeatureType::MultiArray;
  MultiArrayConstraint constraint;
  constraint.dataType = _multiArrayType(info.elementType);
  if (info.hasShape && !info.dimensions.empty()) {
    ShapeConstraint ranges;
    for (const auto& dimension : info.dimensions) {
      if (dimension.value > 0) {
        constraint.shape.push_back(dimension.value);
        ranges.sizeRangeForDimension.push_back({dimension.value, 0});
      } else {
        // A free size: any size from 1 on.
        constraint.shape.push_back(1);
        ranges.sizeRangeForDimension.push_back({1, std::numeric_limits<std::int64_t>::max() - 1});
      }
    }
    constraint.shapeConstraint = std::move(ranges);
  }
  description.multiArrayConstraint = std::move(constraint);
  return description;
}

}  // namespace

OnnxGraphInfo readOnnxGraph(std::string_view bytes) {
  std::vector<std::string_view> graphs;
  _WireReader model(bytes);
  while (!model.atEnd()) {
    const auto [field, wireType] = model.tag();
    if (field == kModelGraph) {
      graphs.push_back(model.expectBytes(wireType));
    } else {
      model.skip(wireType);
    }
  }
  if (graphs.empty()) {
    throw std::runtime_error("the model holds no graph");
  }
  OnnxGraphInfo result;
  std::vector<OnnxValueInfo> declaredInputs;
  std::set<std::string> initializers;
  // A message given more than once is merged field by field; the graph's
  // repeated fields simply add up.
  for (const auto graphBytes : graphs) {
    _WireReader graph(graphBytes);
    while (!graph.atEnd()) {
      const auto [field, wireType] = graph.tag();
      if (field == kGraphInput) {
        declaredInputs.push_back(_readValueInfo(graph.expectBytes(wireType)));
      } else if (field == kGraphOutput) {
        result.outputs.push_back(_readValueInfo(graph.expectBytes(wireType)));
      } else if (field == kGraphInitializer) {
        initializers.insert(_readTensorName(graph.expectBytes(wireType)));
      } else if (field == kGraphSparseInitializer) {
        initializers.insert(_readSparseTensorName(graph.expectBytes(wireType)));
      } else {
        graph.skip(wireType);
      }
    }
  }
  // Older models also list their weights among the inputs.
  for (auto& input : declaredInputs) {
    if (initializers.count(input.name) == 0) {
      result.inputs.push_back(std::move(input));
    }
  }
  for (const auto* list : {&result.inputs, &result.outputs}) {
    for (const auto& info : *list) {
      if (info.name.empty()) {
        throw std::runtime_error("the graph declares an input or output without a name");
      }
    }
  }
  return result;
}

ModelDescription describeOnnxGraph(const OnnxGraphInfo& graph) {
  ModelDescription description;
  for (const auto& input : graph.inputs) {
    description.inputDescriptionsByName[input.name] = _describe(input);
  }
  for (const auto& output : graph.outputs) {
    description.outputDescriptionsByName[output.name] = _describe(output);
  }
  return description;
}

}  // namespace qor::neural_net_interface::platform

/*
 * Parses a serialised ONNX ModelProto with a small protocol-buffer reader and gathers what the
 * layer needs: the graph's inputs, its outputs and the model's metadata. It also refuses models
 * whose weights or value links OpenCV's importer would misread. readOnnxGraph first collects every
 * graph field and metadata entry. It then walks each graph's value infos, initialisers and nodes,
 * checking tensors as it meets them, and finally checks that values are linked. describeOnnxGraph
 * turns each OnnxValueInfo into a FeatureDescription through _describe. Every nested message gets
 * its own WireReader over a view into the caller's bytes, so those bytes must outlive the parse;
 * names are copied out as std::string.
 */
#include "OnnxGraphReader.hpp"

#include <limits>
#include <set>
#include <stdexcept>
#include <utility>

namespace qor::neural_net_interface::platform {

namespace {

// Field numbers of onnx.proto that this reader looks at.
constexpr std::uint32_t kModelGraph = 7;
constexpr std::uint32_t kModelMetadata = 14;
constexpr std::uint32_t kEntryKey = 1;
constexpr std::uint32_t kEntryValue = 2;
constexpr std::uint32_t kGraphNode = 1;
constexpr std::uint32_t kNodeInput = 1;
constexpr std::uint32_t kNodeOutput = 2;
constexpr std::uint32_t kGraphInitializer = 5;
constexpr std::uint32_t kGraphInput = 11;
constexpr std::uint32_t kGraphOutput = 12;
constexpr std::uint32_t kGraphSparseInitializer = 15;
constexpr std::uint32_t kTensorName = 8;
constexpr std::uint32_t kTensorDims = 1;
constexpr std::uint32_t kTensorDataType = 2;
constexpr std::uint32_t kTensorFloatData = 4;
constexpr std::uint32_t kTensorInt32Data = 5;
constexpr std::uint32_t kTensorStringData = 6;
constexpr std::uint32_t kTensorInt64Data = 7;
constexpr std::uint32_t kTensorRawData = 9;
constexpr std::uint32_t kTensorDoubleData = 10;
constexpr std::uint32_t kTensorUint64Data = 11;
constexpr std::uint32_t kTensorDataLocation = 14;
constexpr std::uint32_t kNodeAttribute = 5;
constexpr std::uint32_t kAttributeTensor = 5;
constexpr std::uint32_t kAttributeTensors = 10;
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

// The wire type is the low three bits of a field key; the group types 3 and 4 have no member here,
// so tag() refuses them.
enum class WireType : std::uint32_t { Varint = 0, Fixed64 = 1, Bytes = 2, Fixed32 = 5 };

// Reads one message's fields from a byte range; every read is bounds-checked.
class WireReader {
 public:
  // Only a view is kept, and the views that lengthDelimited returns point into the same
  // caller-owned bytes.
  explicit WireReader(std::string_view bytes) : bytes_(bytes) {}

  // position_ never passes the end, because every advance is checked first; an empty range is at
  // its end at once and yields no fields.
  bool atEnd() const { return position_ >= bytes_.size(); }

  // The next field's number and wire type.
  std::pair<std::uint32_t, WireType> tag() {
    // A key packs the field number above three wire-type bits: key 58 gives 58 & 7 = 2 (Bytes) and
    // 58 >> 3 = 7, which is kModelGraph.
    const std::uint64_t key = varint();
    const auto wireType = static_cast<std::uint32_t>(key & 7);
    if (wireType != 0 && wireType != 1 && wireType != 2 && wireType != 5) {
      throw std::runtime_error("unsupported protocol-buffer wire type " + std::to_string(wireType));
    }
    const std::uint64_t field = key >> 3;
    // Field number 0 is reserved by the format, and larger numbers would not fit the uint32 that
    // callers compare against.
    if (field == 0 || field > std::numeric_limits<std::uint32_t>::max()) {
      throw std::runtime_error("invalid protocol-buffer field number");
    }
    return {static_cast<std::uint32_t>(field), static_cast<WireType>(wireType)};
  }

  std::uint64_t varint() {
    std::uint64_t value = 0;
    // Seven low bits per byte, least significant group first, with the high bit meaning more bytes
    // follow: 0xAC 0x02 gives 0x2C + (0x02 << 7) = 300. A varint with more than ten bytes throws.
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
    // Comparing the length with the remaining byte count, rather than adding it to position_,
    // keeps a huge declared length from wrapping the sum.
    if (length > bytes_.size() - position_) {
      throw std::runtime_error("truncated protocol-buffer field");
    }
    const std::string_view field = bytes_.substr(position_, length);
    position_ += length;
    return field;
  }

  // Fields the reader does not look at are passed over by their wire type, and each step stays
  // bounds-checked.
  void skip(WireType wireType) {
    switch (wireType) {
      case WireType::Varint:
        varint();
        return;
      case WireType::Fixed64:
        advance(8);
        return;
      case WireType::Fixed32:
        advance(4);
        return;
      case WireType::Bytes:
        lengthDelimited();
        return;
    }
  }

  // A length-delimited field that this reader must understand.
  std::string_view expectBytes(WireType wireType) {
    if (wireType != WireType::Bytes) {
      throw std::runtime_error("unexpected protocol-buffer wire type for a message field");
    }
    return lengthDelimited();
  }

  std::uint64_t expectVarint(WireType wireType) {
    if (wireType != WireType::Varint) {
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

// When a field repeats, its last occurrence wins. A negative varint cast to int64 stays negative,
// and _describe treats it as a free size like 0.
void _readDimension(std::string_view bytes, OnnxValueInfo::Dimension& dimension) {
  WireReader reader(bytes);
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

// A repeated shape field clears the earlier dimensions, so the last shape wins. hasShape is set
// even for an empty shape message.
void _readTensorType(std::string_view bytes, OnnxValueInfo& info) {
  WireReader reader(bytes);
  while (!reader.atEnd()) {
    const auto [field, wireType] = reader.tag();
    if (field == kTensorTypeElementType) {
      info.elementType = static_cast<std::int32_t>(reader.expectVarint(wireType));
    } else if (field == kTensorTypeShape) {
      info.hasShape = true;
      info.dimensions.clear();
      WireReader shape(reader.expectBytes(wireType));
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

// The kind follows the last recognised type field; sequence and map bodies are skipped unread.
// With no recognised type, the kind stays Other.
OnnxValueInfo _readValueInfo(std::string_view bytes) {
  OnnxValueInfo info;
  WireReader reader(bytes);
  while (!reader.atEnd()) {
    const auto [field, wireType] = reader.tag();
    if (field == kValueInfoName) {
      info.name = std::string(reader.expectBytes(wireType));
    } else if (field == kValueInfoType) {
      WireReader type(reader.expectBytes(wireType));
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

// Only the name is taken; the tensor's data fields are skipped without any count check.
std::string _readTensorName(std::string_view bytes) {
  std::string name;
  WireReader reader(bytes);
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

// One StringStringEntryProto: key and value.
std::pair<std::string, std::string> _readEntry(std::string_view bytes) {
  std::pair<std::string, std::string> entry;
  WireReader reader(bytes);
  while (!reader.atEnd()) {
    const auto [field, wireType] = reader.tag();
    if (field == kEntryKey) {
      entry.first = std::string(reader.expectBytes(wireType));
    } else if (field == kEntryValue) {
      entry.second = std::string(reader.expectBytes(wireType));
    } else {
      reader.skip(wireType);
    }
  }
  return entry;
}

// Declared ahead because _readNodeLinks checks attribute tensors with it.
std::string _readCheckedTensor(std::string_view bytes);

// Names are kept in the node's order; an empty input name is kept here and passed over in
// readOnnxGraph.
struct NodeLinks {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
};

NodeLinks _readNodeLinks(std::string_view bytes) {
  NodeLinks links;
  WireReader reader(bytes);
  while (!reader.atEnd()) {
    const auto [field, wireType] = reader.tag();
    if (field == kNodeInput) {
      links.inputs.emplace_back(reader.expectBytes(wireType));
    } else if (field == kNodeOutput) {
      links.outputs.emplace_back(reader.expectBytes(wireType));
    } else if (field == kNodeAttribute) {
      // Constant values live in attributes; they are checked like weights.
      WireReader attribute(reader.expectBytes(wireType));
      while (!attribute.atEnd()) {
        const auto [attributeField, attributeWireType] = attribute.tag();
        if (attributeField == kAttributeTensor || attributeField == kAttributeTensors) {
          // The name is dropped; the call only throws when the tensor's value count disagrees with
          // its dimensions.
          _readCheckedTensor(attribute.expectBytes(attributeWireType));
        } else {
          attribute.skip(attributeWireType);
        }
      }
    } else {
      reader.skip(wireType);
    }
  }
  return links;
}

// How many values a repeated number field holds: one for an unpacked
// occurrence, every value of a packed one. `fixedSize` is 4 or 8 for fixed
// width numbers, 0 for varints.
std::uint64_t _countValues(WireReader& reader, WireType wireType, std::size_t fixedSize) {
  if (wireType != WireType::Bytes) {
    reader.skip(wireType);
    return 1;
  }
  const std::string_view packed = reader.lengthDelimited();
  if (fixedSize > 0) {
    // For example, 10 packed bytes at fixedSize 4 cannot be whole values, so they throw.
    if (packed.size() % fixedSize != 0) {
      throw std::runtime_error("a packed number field of a tensor is cut short");
    }
    return packed.size() / fixedSize;
  }
  std::uint64_t count = 0;
  for (const char byte : packed) {
    count += (static_cast<std::uint8_t>(byte) & 0x80) == 0 ? 1 : 0;
  }
  return count;
}

// Bytes per element of an ONNX TensorProto.DataType; 0 for strings and
// unknown types.
std::uint64_t _onnxElementSize(std::int64_t dataType) {
  // Returning 0 for an unlisted type makes _readCheckedTensor skip the count check for that
  // tensor.
  switch (dataType) {
    case 2:
    case 3:
    case 9:
      return 1;
    case 4:
    case 5:
    case 10:
    case 16:
      return 2;
    case 1:
    case 6:
    case 12:
      return 4;
    case 7:
    case 11:
    case 13:
    case 14:
      return 8;
    case 15:
      return 16;
    default:
      return 0;
  }
}

// The name of a weight tensor, after checking that it holds as many values
// as its dimensions say: OpenCV's importer reads a weight by its dimensions
// and runs past the end of a short one.
std::string _readCheckedTensor(std::string_view bytes) {
  // rawBytes keeps the size of the last raw_data field only, while typedValues adds up across
  // every typed-data field.
  std::string name;
  std::vector<std::int64_t> dims;
  std::int64_t dataType = 0;
  bool hasRawData = false;
  std::uint64_t rawBytes = 0;
  std::uint64_t typedValues = 0;
  bool external = false;
  WireReader reader(bytes);
  while (!reader.atEnd()) {
    const auto [field, wireType] = reader.tag();
    switch (field) {
      case kTensorName:
        name = std::string(reader.expectBytes(wireType));
        break;
      case kTensorDims:
        // Dimensions may come packed, unpacked or both, and each form appends in order.
        if (wireType == WireType::Bytes) {
          WireReader packed(reader.lengthDelimited());
          while (!packed.atEnd()) {
            dims.push_back(static_cast<std::int64_t>(packed.varint()));
          }
        } else {
          dims.push_back(static_cast<std::int64_t>(reader.expectVarint(wireType)));
        }
        break;
      case kTensorDataType:
        dataType = static_cast<std::int64_t>(reader.expectVarint(wireType));
        break;
      case kTensorRawData:
        hasRawData = true;
        rawBytes = reader.expectBytes(wireType).size();
        break;
      case kTensorFloatData:
        typedValues += _countValues(reader, wireType, 4);
        break;
      case kTensorDoubleData:
        typedValues += _countValues(reader, wireType, 8);
        break;
      case kTensorInt32Data:
      case kTensorInt64Data:
      case kTensorUint64Data:
        typedValues += _countValues(reader, wireType, /*fixedSize=*/0);
        break;
      case kTensorDataLocation:
        // Any nonzero data_location counts as external data, whose bytes are not in this message.
        external = reader.expectVarint(wireType) != 0;
        break;
      default:
        reader.skip(wireType);
        break;
    }
  }
  const std::uint64_t elementSize = _onnxElementSize(dataType);
  // An external tensor or one with element size 0 is returned unchecked.
  if (external || elementSize == 0) {
    return name;  // nothing OpenCV reads by its dimensions
  }
  // An empty dims list leaves count at 1, so the tensor is a single-element scalar. Dims [2, 3]
  // give 6.
  std::uint64_t count = 1;
  for (const auto dim : dims) {
    if (dim < 0 || __builtin_mul_overflow(count, static_cast<std::uint64_t>(dim), &count)) {
      throw std::runtime_error("the weight " + name + " has impossible dimensions");
    }
  }
  // Complex numbers take two typed values each.
  const std::uint64_t valuesPerElement = dataType == 14 || dataType == 15 ? 2 : 1;
  std::uint64_t expectedBytes = 0;
  // When raw data is present, only it is checked: dims [2, 3] with element size 4 need 24 bytes.
  // Otherwise the typed values must equal count times valuesPerElement, so dims [3] with 2 values
  // per element need 6.
  const bool fits = hasRawData ? !__builtin_mul_overflow(count, elementSize, &expectedBytes) &&
                                     rawBytes == expectedBytes
                               : !__builtin_mul_overflow(count, valuesPerElement, &expectedBytes) &&
                                     typedValues == expectedBytes;
  if (!fits) {
    throw std::runtime_error("the weight " + name + " holds another number of values than its " +
                             "dimensions say");
  }
  return name;
}

// A sparse initialiser is named after its values tensor; the values themselves are not
// count-checked.
std::string _readSparseTensorName(std::string_view bytes) {
  std::string name;
  WireReader reader(bytes);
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

// Element type 0 (unset) and bfloat16 become Float32; every type not listed becomes Int32.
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

// Non-tensor kinds return with only a name and a type, and no constraint. String and complex
// tensors also get no constraint.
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
  // A fixed dimension gets the range {value, 0}, and a length of 0 is what MultiArrayConversion's
  // _isFree treats as fixed. So dims [N, 3] give the shape [1, 3] with N free.
  if (info.hasShape && !info.dimensions.empty()) {
    ShapeConstraint ranges;
    for (const auto& dimension : info.dimensions) {
      if (dimension.value > 0) {
        constraint.shape.push_back(dimension.value);
        ranges.sizeRangeForDimension.push_back({dimension.value, 0});
      } else {
        // A free size: any size from 1 on.
        constraint.shape.push_back(1);
        // Starting at 1 with a length of max − 1 keeps their sum within int64.
        ranges.sizeRangeForDimension.push_back({1, std::numeric_limits<std::int64_t>::max() - 1});
      }
    }
    constraint.shapeConstraint = std::move(ranges);
  }
  description.multiArrayConstraint = std::move(constraint);
  return description;
}

}  // namespace

// Graph bytes are collected before any graph is read, because a graph field may repeat and
// metadata may come after it.
OnnxGraphInfo readOnnxGraph(std::string_view bytes) {
  std::vector<std::string_view> graphs;
  OnnxGraphInfo result;
  WireReader model(bytes);
  while (!model.atEnd()) {
    const auto [field, wireType] = model.tag();
    if (field == kModelGraph) {
      graphs.push_back(model.expectBytes(wireType));
    } else if (field == kModelMetadata) {
      auto [key, value] = _readEntry(model.expectBytes(wireType));
      // A key given twice keeps its last value.
      result.metadata[std::move(key)] = std::move(value);
    } else {
      model.skip(wireType);
    }
  }
  // A model without a graph field throws before any graph check runs.
  if (graphs.empty()) {
    throw std::runtime_error("the model holds no graph");
  }
  std::vector<OnnxValueInfo> declaredInputs;
  std::set<std::string> initializers;
  std::vector<NodeLinks> nodes;
  // A message given more than once is merged field by field; the graph's
  // repeated fields simply add up.
  for (const auto graphBytes : graphs) {
    // Every graph's fields land in the same lists, so repeated graph messages merge.
    WireReader graph(graphBytes);
    while (!graph.atEnd()) {
      const auto [field, wireType] = graph.tag();
      if (field == kGraphInput) {
        declaredInputs.push_back(_readValueInfo(graph.expectBytes(wireType)));
      } else if (field == kGraphOutput) {
        result.outputs.push_back(_readValueInfo(graph.expectBytes(wireType)));
      } else if (field == kGraphInitializer) {
        // An unnamed initialiser puts the empty name into the set.
        initializers.insert(_readCheckedTensor(graph.expectBytes(wireType)));
      } else if (field == kGraphSparseInitializer) {
        initializers.insert(_readSparseTensorName(graph.expectBytes(wireType)));
      } else if (field == kGraphNode) {
        nodes.push_back(_readNodeLinks(graph.expectBytes(wireType)));
      } else {
        graph.skip(wireType);
      }
    }
  }
  // Every value a node reads must come from an input, a weight or an
  // earlier node, and every output from somewhere: OpenCV's importer
  // dereferences a dangling name instead of refusing the model.
  std::set<std::string> known = initializers;
  // Initialisers and declared inputs count as produced before any node runs.
  for (const auto& input : declaredInputs) {
    known.insert(input.name);
  }
  // Nodes are checked in listed order, so a node reading a value that only a later-listed node
  // produces is refused.
  for (const auto& node : nodes) {
    for (const auto& name : node.inputs) {
      // Empty input names are skipped, since they are not checked against anything.
      if (!name.empty() && known.count(name) == 0) {
        throw std::runtime_error("a node reads the value " + name + " that nothing produces");
      }
    }
    known.insert(node.outputs.begin(), node.outputs.end());
  }
  // An output may also be produced by a declared input or an initialiser, since both are in known.
  for (const auto& output : result.outputs) {
    if (known.count(output.name) == 0) {
      throw std::runtime_error("the graph output " + output.name + " is produced nowhere");
    }
  }
  // Older models also list their weights among the inputs.
  for (auto& input : declaredInputs) {
    // Only inputs that are not also initialisers are kept, and in the order the graph declared
    // them.
    if (initializers.count(input.name) == 0) {
      result.inputs.push_back(std::move(input));
    }
  }
  // Names are checked after filtering, so an unnamed input that matches an unnamed initialiser has
  // already been dropped.
  for (const auto* list : {&result.inputs, &result.outputs}) {
    for (const auto& info : *list) {
      if (info.name.empty()) {
        throw std::runtime_error("the graph declares an input or output without a name");
      }
    }
  }
  return result;
}

// Features are keyed by name, so a name listed twice keeps the later description.
ModelDescription describeOnnxGraph(const OnnxGraphInfo& graph) {
  ModelDescription description;
  for (const auto& input : graph.inputs) {
    description.inputDescriptionsByName[input.name] = _describe(input);
  }
  for (const auto& output : graph.outputs) {
    description.outputDescriptionsByName[output.name] = _describe(output);
  }
  description.creatorDefinedMetadata = graph.metadata;
  return description;
}

}  // namespace qor::neural_net_interface::platform

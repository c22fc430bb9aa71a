#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "qor/neural_net_interface/platform/ModelDescription.hpp"

namespace qor::neural_net_interface::platform {

// What the ONNX graph says about one of its inputs or outputs.
struct OnnxValueInfo {
  enum class Kind { Tensor, SparseTensor, Sequence, Map, Other };

  struct Dimension {
    std::int64_t value = 0;  // above 0 when the size is fixed
    std::string parameter;   // the symbolic name of a free size, if any
  };

  std::string name;
  Kind kind = Kind::Other;
  std::int32_t elementType = 0;  // ONNX TensorProto.DataType
  bool hasShape = false;
  std::vector<Dimension> dimensions;
};

// The graph's real inputs (initialisers left out) and its outputs, in the
// order the graph lists them, and the model's metadata entries by key.
struct OnnxGraphInfo {
  std::vector<OnnxValueInfo> inputs;
  std::vector<OnnxValueInfo> outputs;
  std::map<std::string, std::string> metadata;
};

// Reads just the graph's input and output declarations and the model's
// metadata (metadata_props; of a key given twice, the last value) from a
// serialised ONNX ModelProto with a small protocol-buffer wire-format reader,
// so that no ONNX headers are needed. Throws std::runtime_error naming what is malformed when
// the bytes are not a well-formed model with a graph, when a weight holds
// another number of values than its dimensions say, or when a node reads a
// value or the graph names an output that nothing produces.
OnnxGraphInfo readOnnxGraph(std::string_view bytes);

// The model description this layer offers for a graph; the metadata become
// its creator-defined metadata.
ModelDescription describeOnnxGraph(const OnnxGraphInfo& graph);

}  // namespace qor::neural_net_interface::platform

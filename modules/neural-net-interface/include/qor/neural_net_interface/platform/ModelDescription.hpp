#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "qor/neural_net_interface/platform/FeatureValue.hpp"
#include "qor/neural_net_interface/platform/MultiArray.hpp"

namespace qor::neural_net_interface::platform {

// The sizes one dimension may take: from `location` to location + length.
// A fixed dimension has length 0.
struct SizeRange {
  std::int64_t location = 0;
  std::int64_t length = 0;
};

// The sizes a multi-array may take beyond its default shape.
struct ShapeConstraint {
  std::vector<SizeRange> sizeRangeForDimension;             // one per dimension
  std::vector<std::vector<std::int64_t>> enumeratedShapes;  // empty: no list
};

// What a multi-array feature must look like. `shape` is the default shape
// (1 in a dimension whose size is free); it is empty when the model does not
// state the shape at all.
struct MultiArrayConstraint {
  std::vector<std::int64_t> shape;
  MultiArrayDataType dataType = MultiArrayDataType::Float32;
  std::optional<ShapeConstraint> shapeConstraint;
};

// One input or output of a model.
struct FeatureDescription {
  std::string name;
  FeatureType type = FeatureType::Invalid;
  std::optional<MultiArrayConstraint> multiArrayConstraint;  // for MultiArray features
};

// The inputs and outputs of a model by name, and what its creator wrote into
// it beside them (text entries by key: ONNX's metadata_props, Core ML's
// creator-defined metadata).
struct ModelDescription {
  std::map<std::string, FeatureDescription> inputDescriptionsByName;
  std::map<std::string, FeatureDescription> outputDescriptionsByName;
  std::map<std::string, std::string> creatorDefinedMetadata;
};

}  // namespace qor::neural_net_interface::platform

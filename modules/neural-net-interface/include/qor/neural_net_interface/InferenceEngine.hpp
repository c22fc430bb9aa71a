#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "qor/neural_net_interface/Export.hpp"

namespace qor::neural_net_interface {

// The inference engines a network may be configured for. Only CORE_ML is
// contained in this build; the other two are named so that configurations
// that ask for them are refused with a clear text.
enum class InferenceEngine : std::int32_t {
  INTEL = 1,
  CORE_ML = 2,
  ONNX_RUNTIME = 3,
};

// Engine value to its configuration name ("intel", "core-ml", "onnxruntime").
// Built when the library is loaded and never changed.
QOR_NEURAL_NET_INTERFACE_API extern const std::map<InferenceEngine, std::string>
    inferenceEngineValues;

// The name of `engine`; throws std::invalid_argument for a value without one.
QOR_NEURAL_NET_INTERFACE_API std::string inferenceEngineToString(InferenceEngine engine);

// The engine whose name equals `text` exactly (case-sensitive); throws
// std::invalid_argument naming `text` otherwise.
QOR_NEURAL_NET_INTERFACE_API InferenceEngine inferenceEngineFromString(const std::string& text);

}  // namespace qor::neural_net_interface

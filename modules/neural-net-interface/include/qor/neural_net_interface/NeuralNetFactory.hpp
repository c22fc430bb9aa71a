#pragma once

#include <memory>
#include <string>

#include "qor/neural_net_interface/Device.hpp"
#include "qor/neural_net_interface/Export.hpp"
#include "qor/neural_net_interface/InferenceEngine.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"
#include "qor/neural_net_interface/TensorLayout.hpp"
#include "qor/neural_net_interface/ThreadConfiguration.hpp"

namespace qor::neural_net_interface {

// Creates a network for `engine`. For CORE_ML, `modelFilePath` names the model
// file (an ONNX model in this build, whatever its extension) and
// `definitionFilePath` must be empty (std::invalid_argument otherwise); the
// model is compiled into the cache folder on first use and loaded as
// threadConfiguration.numStreams instances. INTEL and ONNX_RUNTIME are not
// contained in this build and throw std::runtime_error before any file is
// looked at, as does any other value. `layout` and `libsPath` are not used.
// Creates nothing when it throws. May run in several threads at once.
QOR_NEURAL_NET_INTERFACE_API std::shared_ptr<NeuralNet> createNeuralNet(
    InferenceEngine engine, const std::string& definitionFilePath, const std::string& modelFilePath,
    const Device& device, const ThreadConfiguration& threadConfiguration, const std::string& name,
    const TensorLayout& layout, const std::string& libsPath);

// True for CORE_ML, false for INTEL and ONNX_RUNTIME; throws
// std::runtime_error for any other value.
QOR_NEURAL_NET_INTERFACE_API bool isAvailableInferenceEngine(InferenceEngine engine);

// Shutdown hook for process-wide engine state. This build keeps none, so it
// does nothing; live networks keep working.
QOR_NEURAL_NET_INTERFACE_API void terminate();

}  // namespace qor::neural_net_interface

/*
 * Maps an inference engine to a network object. Only Core ML yields one; the other engines are
 * reported as unavailable through exceptions.
 */
#include "qor/neural_net_interface/NeuralNetFactory.hpp"

#include <stdexcept>

#include "NeuralNetInterfaceTexts.hpp"
#include "qor/neural_net_interface/implementation_wrapper/CoreMLNeuralNetWrapper.hpp"

namespace qor::neural_net_interface {

std::shared_ptr<NeuralNet> createNeuralNet(InferenceEngine engine,
                                           const std::string& definitionFilePath,
                                           const std::string& modelFilePath, const Device& device,
                                           const ThreadConfiguration& threadConfiguration,
                                           const std::string& name, const TensorLayout& /*layout*/,
                                           const std::string& /*libsPath*/) {
  // The layout and libsPath arguments are not used. A Core ML model comes from modelFilePath
  // alone, so a non-empty definition path is refused.
  switch (engine) {
    case InferenceEngine::CORE_ML:
      if (!definitionFilePath.empty()) {
        throw std::invalid_argument(std::string(texts::kDefinitionPathNotEmpty));
      }
      return std::make_shared<implementation_wrapper::CoreMLNeuralNetWrapper>(
          modelFilePath, device, threadConfiguration, name);
    case InferenceEngine::ONNX_RUNTIME:
      throw std::runtime_error(std::string(texts::kOnnxRuntimeNotAvailable));
    case InferenceEngine::INTEL:
      throw std::runtime_error(std::string(texts::kIntelNotAvailable));
  }
  // Reached only by a value outside the enumeration, since every named case either returns or
  // throws.
  throw std::runtime_error(std::string(texts::kEngineNotImplemented));
}

bool isAvailableInferenceEngine(InferenceEngine engine) {
  switch (engine) {
    case InferenceEngine::CORE_ML:
      return true;
    case InferenceEngine::INTEL:
    case InferenceEngine::ONNX_RUNTIME:
      return false;
  }
  throw std::runtime_error(std::string(texts::kIsAvailableNotImplemented));
}

// Has an empty body, so calling it at any time has no effect.
void terminate() {}

}  // namespace qor::neural_net_interface

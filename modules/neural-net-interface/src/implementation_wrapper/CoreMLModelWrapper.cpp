/*
 * Loads one compiled model as an instance that uses the compute units a Device asks for. Failure
 * throws a runtime_error whose text carries the platform's reason when one is given. The index is
 * only stored, so a replacement instance can take the same one.
 */
#include "qor/neural_net_interface/implementation_wrapper/CoreMLModelWrapper.hpp"

#include <optional>
#include <stdexcept>

#include "NeuralNetInterfaceTexts.hpp"
#include "qor/neural_net_interface/platform/Model.hpp"

namespace qor::neural_net_interface::implementation_wrapper {

CoreMLModelWrapper::CoreMLModelWrapper(const std::string& compiledPath, const Device& device,
                                       unsigned index)
    : index_(index) {
  platform::ModelConfiguration configuration;
  switch (device) {
    // DEFAULT and COREML_ALL keep the configuration's own compute units. Any device not listed
    // here is refused.
    case Device::DEFAULT:
    case Device::COREML_ALL:
      break;
    case Device::COREML_CPU_AND_GPU:
      configuration.computeUnits = platform::ComputeUnits::CPUAndGPU;
      break;
    case Device::COREML_CPU_ONLY:
      configuration.computeUnits = platform::ComputeUnits::CPUOnly;
      break;
    default:
      throw std::runtime_error(texts::deviceNotSupported(to_string(device)));
  }
  std::optional<platform::Error> error;
  model_ = platform::Model::modelWithContentsOfURL(compiledPath, configuration, error);
  if (!model_) {
    // A null model with no error still throws, using the text without a reason.
    if (!error) {
      throw std::runtime_error(std::string(texts::kUnableToCreateModel));
    }
    throw std::runtime_error(std::string(texts::kUnableToCreateModelWithReason) +
                             error->localizedDescription);
  }
}

CoreMLModelWrapper::~CoreMLModelWrapper() = default;

}  // namespace qor::neural_net_interface::implementation_wrapper

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qor/neural_net_interface/Device.hpp"
#include "qor/neural_net_interface/Export.hpp"

namespace qor::neural_net_interface::platform {
class Model;
}

namespace qor::neural_net_interface::implementation_wrapper {

// One loaded model instance of a network. Always owned through
// std::shared_ptr: the network's pool and the borrowing call share it.
class QOR_NEURAL_NET_INTERFACE_API CoreMLModelWrapper {
 public:
  // Loads the compiled model at `compiledPath` for `device`. Throws
  // std::runtime_error "neural_net_interface: CoreML: Given device (<name>)
  // not supported!" for a device other than DEFAULT and the COREML_ ones,
  // "Unable to create model: <reason>" when the model cannot be loaded.
  CoreMLModelWrapper(const std::string& compiledPath, const Device& device, unsigned index);
  virtual ~CoreMLModelWrapper();

  CoreMLModelWrapper(const CoreMLModelWrapper&) = delete;
  CoreMLModelWrapper& operator=(const CoreMLModelWrapper&) = delete;

  const std::shared_ptr<platform::Model>& model() const { return model_; }

  // The instance's number within its network, for reference only.
  std::uint32_t index() const { return index_; }

 private:
  std::shared_ptr<platform::Model> model_;
  std::uint32_t index_;
};

}  // namespace qor::neural_net_interface::implementation_wrapper

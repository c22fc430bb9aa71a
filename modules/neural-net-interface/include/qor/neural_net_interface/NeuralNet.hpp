#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "qor/neural_net_interface/Export.hpp"
#include "qor/neural_net_interface/InferenceEngine.hpp"
#include "qor/neural_net_interface/Shape.hpp"
#include "qor/neural_net_interface/Tensor.hpp"

namespace qor::neural_net_interface {

// One network as every caller sees it. Made by createNeuralNet and owned
// through std::shared_ptr; it must outlive every call on it.
//
// Any number of threads may call the operations at once. Input tensors are
// used for the duration of a call only and never changed; output tensors are
// new objects owned by the returned map. Failures are exceptions
// (std::invalid_argument for bad arguments, std::runtime_error otherwise).
class QOR_NEURAL_NET_INTERFACE_API NeuralNet {
 public:
  NeuralNet();
  explicit NeuralNet(const std::string& name);
  virtual ~NeuralNet();

  NeuralNet(const NeuralNet&) = delete;
  NeuralNet& operator=(const NeuralNet&) = delete;

  virtual InferenceEngine getInferenceEngine() const = 0;

  // Not offered by the only implementation of this build, which throws.
  virtual std::vector<std::string> getLayerNames(const bool& includeInternal) const = 0;

  virtual std::vector<std::string> getInputNames() const = 0;
  virtual std::vector<std::string> getOutputNames() const = 0;

  // The shape of the network's only input; dynamic dimensions are -1.
  virtual std::shared_ptr<Shape> getInputShape() const = 0;

  // The shape the network declares for its input `inputName`; dynamic
  // dimensions are -1. Null when it declares none or has no such input, and
  // (this default) when the network cannot tell.
  virtual std::shared_ptr<Shape> getInputShapeOf(const std::string& inputName) const;

  // Runs a network of one input on `input`. Returns the outputs named in
  // `outputNames` (all outputs when it is empty), keyed by name.
  virtual std::unordered_map<std::string, std::shared_ptr<Tensor>> forward(
      const std::shared_ptr<Tensor>& input, const std::vector<std::string>& outputNames) const = 0;

  // Runs the network on named inputs, one entry per input of the network.
  virtual std::unordered_map<std::string, std::shared_ptr<Tensor>> forward(
      const std::unordered_map<std::string, std::shared_ptr<Tensor>>& inputs,
      const std::vector<std::string>& outputNames) const = 0;

  // The name the caller gave the network.
  const std::string& getName() const { return name_; }

 private:
  const std::string name_;
};

}  // namespace qor::neural_net_interface

#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "qor/neural_net_interface/Device.hpp"
#include "qor/neural_net_interface/Export.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"
#include "qor/neural_net_interface/ThreadConfiguration.hpp"
#include "qor/neural_net_interface/implementation_wrapper/CoreMLUsedModel.hpp"

namespace qor::neural_net_interface::implementation_wrapper {

// The network of inference engine "core-ml": one model file loaded as
// numStreams independent instances kept in a blocking pool. Every operation
// borrows one instance for its duration, so any number of threads may use
// one network and up to numStreams of them run at once; the others wait.
// Tensors are handed to the model without copying; outputs are copied once
// into new tensors, and those that hold a NaN without being named untrained
// are counted for takeNotANumberOutputs (NotANumberOutputs.hpp). An instance whose compiled copy no
// longer holds the bytes it was read from (damaged, or rewritten) is made anew from a fresh
// compilation of the model file, and its pass runs on that.
class QOR_NEURAL_NET_INTERFACE_API CoreMLNeuralNetWrapper : public NeuralNet {
 public:
  // Compiles the model file into the cache folder (or reuses the cached
  // copy), then loads the instances; when loading from the cached copy fails
  // it compiles once more and retries. Throws std::invalid_argument
  // unchanged (missing model file, no streams, ...); every other failure as
  // std::runtime_error "CoreMLNeuralNetWrapper: " followed by its text.
  CoreMLNeuralNetWrapper(const std::string& modelPath, const Device& device,
                         const ThreadConfiguration& threadConfiguration, const std::string& name);

  // Drops the idle instances and wakes any waiting caller with an exception.
  ~CoreMLNeuralNetWrapper() override;

  InferenceEngine getInferenceEngine() const override;

  // Always throws std::runtime_error "neural_net_interface: CoreML:
  // getLayerNames: not implemented".
  std::vector<std::string> getLayerNames(const bool& includeInternal) const override;

  // Layer names in layer-name order: names that start with a number by that
  // number, others byte by byte.
  std::vector<std::string> getInputNames() const override;
  std::vector<std::string> getOutputNames() const override;

  // The output names of an instance the caller has already borrowed.
  std::vector<std::string> getOutputNames(const CoreMLUsedModel& model) const;

  std::shared_ptr<Shape> getInputShape() const override;
  std::shared_ptr<Shape> getInputShapeOf(const std::string& inputName) const override;

  std::unordered_map<std::string, std::shared_ptr<Tensor>> forward(
      const std::shared_ptr<Tensor>& input,
      const std::vector<std::string>& outputNames) const override;

  std::unordered_map<std::string, std::shared_ptr<Tensor>> forward(
      const std::unordered_map<std::string, std::shared_ptr<Tensor>>& inputs,
      const std::vector<std::string>& outputNames) const override;

  // Loads threadConfiguration.numStreams instances into the pool, one at a
  // time and serialised across all networks of the process; an instance
  // that fails to load is tried once more.
  void createModelInstances(const std::string& compiledPath, const Device& device,
                            const ThreadConfiguration& threadConfiguration);

 private:
  // Mutable: borrowing an instance changes the pool, not the network as the
  // caller sees it.
  mutable ModelQueue models_;
  // What the instances were made from, to make one anew.
  std::string modelPath_;
  Device device_;
};

}  // namespace qor::neural_net_interface::implementation_wrapper

#pragma once

// Networks and tensors for the tests of the code that runs networks: a
// network that answers through a given function (and remembers its inputs),
// float tensors from values, and a tensor of any shape, also one with a
// dimension of zero that no network output can be built with otherwise.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qor/neural_net_interface/NeuralNet.hpp"
#include "qor/neural_net_interface/Tensor.hpp"

namespace qor::algorithms::testing {

using neural_net_interface::Shape;
using neural_net_interface::Tensor;
using Outputs = std::unordered_map<std::string, std::shared_ptr<Tensor>>;

inline std::shared_ptr<Tensor> floatTensor(Shape const& shape, std::vector<float> const& values) {
  return std::make_shared<Tensor>(reinterpret_cast<std::uint8_t const*>(values.data()), shape,
                                  neural_net_interface::UnderlyingDataType::FLOAT32);
}

/// A float tensor whose shape is taken as given, without a buffer.
class ShapeOnlyTensor : public Tensor {
 public:
  explicit ShapeOnlyTensor(Shape const& shape) {
    shape_ = std::make_shared<Shape>(shape);
    type_ = neural_net_interface::UnderlyingDataType::FLOAT32;
  }
};

/// Answers every forward call with `answer(input)`; keeps the inputs.
class FakeNeuralNet : public neural_net_interface::NeuralNet {
 public:
  using Answer = std::function<Outputs(std::shared_ptr<Tensor> const&)>;

  explicit FakeNeuralNet(Answer answer) : NeuralNet("fake"), answer_(std::move(answer)) {}

  /// A network that always gives these outputs.
  static std::shared_ptr<FakeNeuralNet> answering(Outputs outputs) {
    return std::make_shared<FakeNeuralNet>(
        [outputs](std::shared_ptr<Tensor> const&) { return outputs; });
  }

  neural_net_interface::InferenceEngine getInferenceEngine() const override {
    return neural_net_interface::InferenceEngine::CORE_ML;
  }
  std::vector<std::string> getLayerNames(bool const& /*includeInternal*/) const override {
    return {};
  }
  std::vector<std::string> getInputNames() const override { return {"input"}; }
  std::vector<std::string> getOutputNames() const override { return {}; }
  std::shared_ptr<Shape> getInputShape() const override { return std::make_shared<Shape>(); }

  Outputs forward(std::shared_ptr<Tensor> const& input,
                  std::vector<std::string> const& /*outputNames*/) const override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      inputs_.push_back(input);
    }
    return answer_(input);
  }
  Outputs forward(Outputs const& inputs,
                  std::vector<std::string> const& outputNames) const override {
    return forward(inputs.begin()->second, outputNames);
  }

  std::vector<std::shared_ptr<Tensor>> inputs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inputs_;
  }

 private:
  Answer answer_;
  mutable std::mutex mutex_;
  mutable std::vector<std::shared_ptr<Tensor>> inputs_;
};

}  // namespace qor::algorithms::testing

#pragma once

// Networks and tensors for the tests of the code that runs networks: the
// process's network factory set up with the tiny models the build writes
// (models/network-tagger-test-models.json) or the placeholders of the data
// folder, a network that answers through a
// given function (and remembers its inputs), float tensors from values, and a
// tensor of any shape, also one with a dimension of zero that no network
// output can be built with otherwise.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BuildPaths.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"
#include "qor/neural_net_interface/Tensor.hpp"

#ifndef QOR_TEST_MODELS
#error "QOR_TEST_MODELS must name the folder of the generated test models"
#endif

namespace qor::algorithms::testing {

/// A generated test model.
inline std::string testModel(std::string const& name) {
  return std::string(QOR_TEST_MODELS) + "/" + name + "_coreml.mlmodel";
}

/// One network of the factory: its name, test model (or absolute model
/// path), square input side (0 for none), feature-extractor layer (empty for
/// none), feature length before projection (0 for none) and label file
/// (empty for none).
struct TestNetwork {
  TestNetwork(std::string name, std::string model, int side = 0, std::string layer = "",
              unsigned length = 0, std::string labels = "")
      : name(std::move(name)),
        model(std::move(model)),
        side(side),
        layer(std::move(layer)),
        length(length),
        labels(std::move(labels)) {}

  std::string name;
  std::string model;
  int side;
  std::string layer;
  unsigned length;
  std::string labels;
};

/// Parameters of a Core ML network on `model` with one thread and
/// instance.
inline misc::NeuralNetworkParameterDraft coreMlDraft(std::string const& model) {
  misc::NeuralNetworkParameterDraft draft;
  draft.inferenceEngine = neural_net_interface::InferenceEngine::CORE_ML;
  draft.definitionFile = "";
  draft.modelFile = model;
  draft.numThreads = 1;
  draft.numStreams = 1;
  return draft;
}

/// (plug-in, task) -> network name.
using TaskMap = std::map<std::pair<std::string, std::string>, std::string>;

/// Empties the process's factory and gives it these networks and tasks, and
/// the networks of `assignments` (plug-in -> names) to plug-ins without tasks.
inline misc::NeuralNetFactory& configureFactory(
    std::vector<TestNetwork> const& networks, TaskMap const& tasks,
    std::map<std::string, std::set<std::string>> assignments = {}) {
  misc::NeuralNetFactory& factory = misc::NeuralNetFactory::instance();
  factory.reset();
  std::map<std::string, misc::NeuralNetworkParameters> parameters;
  for (TestNetwork const& n : networks) {
    misc::NeuralNetworkParameterDraft draft =
        coreMlDraft(n.model.starts_with("/") ? n.model : testModel(n.model));
    draft.colorSpace = misc::ColorSpace::RGB;
    if (n.side > 0) draft.imageWidth = draft.imageHeight = n.side;
    if (!n.layer.empty()) draft.usedLayerFeatureExtractor = n.layer;
    if (n.length > 0) draft.featureSizeBeforePca = n.length;
    if (!n.labels.empty()) draft.labelFile = n.labels;
    parameters.emplace(n.name, draft.build());
  }
  for (auto const& [task, network] : tasks) assignments[task.first].insert(network);
  factory.setParameterMap(parameters);
  factory.setAssignmentMap(assignments);
  factory.setTasksMap(tasks);
  return factory;
}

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

/// Answers every forward call with `answer(input)`; keeps the inputs. Its
/// output names are `outputNames`, whatever the answers hold.
class FakeNeuralNet : public neural_net_interface::NeuralNet {
 public:
  using Answer = std::function<Outputs(std::shared_ptr<Tensor> const&)>;

  explicit FakeNeuralNet(Answer answer, std::vector<std::string> outputNames = {})
      : NeuralNet("fake"), answer_(std::move(answer)), outputNames_(std::move(outputNames)) {}

  /// A network that always gives these outputs.
  static std::shared_ptr<FakeNeuralNet> answering(Outputs outputs,
                                                  std::vector<std::string> outputNames = {}) {
    return std::make_shared<FakeNeuralNet>(
        [outputs](std::shared_ptr<Tensor> const&) { return outputs; }, std::move(outputNames));
  }

  neural_net_interface::InferenceEngine getInferenceEngine() const override {
    return neural_net_interface::InferenceEngine::CORE_ML;
  }
  std::vector<std::string> getLayerNames(bool const& /*includeInternal*/) const override {
    return {};
  }
  std::vector<std::string> getInputNames() const override { return {"input"}; }
  std::vector<std::string> getOutputNames() const override { return outputNames_; }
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
  std::vector<std::string> outputNames_;
  mutable std::mutex mutex_;
  mutable std::vector<std::shared_ptr<Tensor>> inputs_;
};

}  // namespace qor::algorithms::testing

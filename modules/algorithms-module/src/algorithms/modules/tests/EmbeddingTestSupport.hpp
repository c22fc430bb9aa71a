#pragma once

// The process's network factory set up for the plug-ins that run one
// network each, with the tiny models the build writes from
// models/embedding-test-models.json or the placeholders of the data folder.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qor/algorithms/misc/NeuralNetFactory.hpp"

#ifndef QOR_EMBEDDING_TEST_MODELS
#error "QOR_EMBEDDING_TEST_MODELS must name the folder of the generated test models"
#endif

namespace qor::algorithms::testing {

/// A model the build writes for these tests.
inline std::string embeddingTestModel(std::string const& name) {
  return std::string(QOR_EMBEDDING_TEST_MODELS) + "/" + name + "_coreml.mlmodel";
}

/// One network: its name, model file, square input side and feature layer
/// with its length (0 and empty for a text network).
struct EmbeddingNetwork {
  EmbeddingNetwork(std::string name, std::string model, int side = 0, std::string layer = "",
                   unsigned length = 0)
      : name(std::move(name)),
        model(std::move(model)),
        side(side),
        layer(std::move(layer)),
        length(length) {}

  std::string name;
  std::string model;
  int side;
  std::string layer;
  unsigned length;
};

/// Empties the process's factory and gives it these networks, assigned to
/// the plug-ins by `assignments` (plug-in -> network names).
inline misc::NeuralNetFactory& configureNetworks(
    std::vector<EmbeddingNetwork> const& networks,
    std::map<std::string, std::set<std::string>> const& assignments) {
  misc::NeuralNetFactory& factory = misc::NeuralNetFactory::instance();
  factory.reset();
  std::map<std::string, misc::NeuralNetworkParameters> parameters;
  for (EmbeddingNetwork const& network : networks) {
    misc::NeuralNetworkParameterDraft draft;
    draft.inferenceEngine = neural_net_interface::InferenceEngine::CORE_ML;
    draft.definitionFile = "";
    draft.modelFile = network.model;
    draft.colorSpace = misc::ColorSpace::RGB;
    draft.numThreads = 1;
    draft.numStreams = 1;
    if (network.side > 0) draft.imageWidth = draft.imageHeight = network.side;
    if (!network.layer.empty()) draft.usedLayerFeatureExtractor = network.layer;
    if (network.length > 0) draft.featureSizeBeforePca = network.length;
    parameters.emplace(network.name, draft.build());
  }
  factory.setParameterMap(parameters);
  factory.setAssignmentMap(assignments);
  factory.setTasksMap({});
  return factory;
}

}  // namespace qor::algorithms::testing

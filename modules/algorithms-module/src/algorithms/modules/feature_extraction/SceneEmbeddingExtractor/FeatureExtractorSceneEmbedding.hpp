#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qor/algorithms/fe/FeatureExtractor.hpp"

namespace qor::neural_net_interface {
class NeuralNet;
}

namespace qor::algorithms::fe {

/// The feature-extractor plug-in "SceneEmbeddingExtractor", version 1.0: the
/// feature vector of the whole photo by the one network the configuration
/// assigns to it, stored as the descriptor of the first region of the
/// whole-image segmenter. These descriptors serve similarity, text-prompt
/// search (the prompt encoder maps text into the same space) and the
/// taggers fed with embeddings. The values are used as the network gives
/// them: no normalisation, no projection, no length check.
///
/// compute and continueIntermediate are const, change nothing and may run on
/// several threads at once; the set-up operations run before them on one
/// thread. Every failure is a std::runtime_error (none is the
/// AlgorithmsException 100 that makes the engine skip a photo, except the
/// image wrapper's own for a photo smaller than the network's input); a
/// failed call leaves the object as it was.
class FeatureExtractorSceneEmbedding : public FeatureExtractor {
 public:
  FeatureExtractorSceneEmbedding();
  ~FeatureExtractorSceneEmbedding() override;

  /// Appends "WHOLE_IMAGE_SEGMENTER" to the segmenters used:
  /// "FeatureExtractorSceneEmbedding::setPluginParameters(): Required plugin
  /// parameters not found!" without an entry, "...: Empty segmenter name in
  /// parameter WHOLE_IMAGE_SEGMENTER" without a name.
  void setPluginParameters(PluginParameters const& pluginParameters) override;

  /// Keeps the factory (not owned) and takes the first network assigned to
  /// the plug-in, its feature size before projection as the descriptor
  /// length and its input size. The factory's errors pass; an assignment of
  /// no network at all is refused like a missing one: "NeuralNetFactory -
  /// Neural net assignment for SceneEmbeddingExtractor not found!".
  void setNeuralNetFactory(misc::NeuralNetFactory* neuralNetFactory) override;

  /// Takes the network from the factory, making it there on first use.
  /// "FeatureExtractorSceneEmbedding: setNeuralNetFactory() has to be called
  /// first!" without a factory.
  void loadResources() override;

  /// One result: the network's feature vector for the first region of the
  /// segmenter. Besides the factory text above: "FeatureExtractorSceneEmbedding:
  /// no region from \"<segmenter>\"" when the segmenter made none, and the
  /// errors of extractFeatures (AlgorithmsException 100 for a photo smaller
  /// than the network's input).
  std::vector<LocalizedDescriptorResult<float>> compute(
      misc::ImageWrapper& imageWrapper) const override;

  /// One result per intermediate result with values, index and values kept;
  /// empty ones are skipped. Runs no network; needs the factory all the same.
  std::vector<LocalizedDescriptorResult<float>> continueIntermediate(
      std::vector<tagging::LocalizedIntermediateResult> const& intermediateResults) const override;

 private:
  void requireFactory() const;

  std::string networkName_;
  std::shared_ptr<neural_net_interface::NeuralNet> network_;
  std::uint32_t inputWidth_ = 0;
  std::uint32_t inputHeight_ = 0;
  std::string segmenter_;
};

}  // namespace qor::algorithms::fe

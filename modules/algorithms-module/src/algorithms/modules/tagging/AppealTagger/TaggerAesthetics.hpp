#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qor/algorithms/tagging/EmbeddingTagger.hpp"

namespace qor::algorithms::tagging {

/// The tagger plug-in "AppealTagger", version 1.0, kind 3: the aesthetic
/// appeal of a photo from 1 to 10 as the confidence of "image_aesthetics"
/// (and what that node's ancestors and associated tags are in the
/// vocabulary). An aesthetics classifier turns the photo's embedding into a
/// distribution over the grades 1 to 10, whose expectation M becomes
/// 1 + 9 / (1 + exp(-1.5 (M - 5.5))). The embedding comes from the engine
/// (a feature extractor's descriptor) or from the tagger's own network.
///
/// Set-up as every plug-in (setNeuralNetFactory, setPluginParameters,
/// loadResources, none concurrent with anything); annotate is const and
/// serves several photos at once. Every failure is a std::runtime_error
/// (or the errors of the factory, the vocabulary file and the networks).
class TaggerAesthetics : public EmbeddingTagger {
 public:
  TaggerAesthetics();
  ~TaggerAesthetics() override;

  /// Reads "WHOLE_IMAGE_SEGMENTER" ("TaggerAesthetics: Empty segmenter name
  /// in parameter WHOLE_IMAGE_SEGMENTER") and "LABELS" ("TaggerAesthetics:
  /// Required plugin parameter LABELS could not be found!"), whose vocabulary
  /// must name "image_aesthetics" ("TaggerAesthetics: Required node
  /// image_aesthetics could not be found!").
  void setPluginParameters(PluginParameters const& pluginParameters) override;

  /// Keeps the factory and the names of the networks for the tasks
  /// "FEATURE_EXTRACTION" and "AESTHETICS_CLASSIFIER" (the factory's error
  /// when one is missing).
  void setNeuralNetFactory(misc::NeuralNetFactory* neuralNetFactory) override;

  /// Makes (or shares) both networks. "TaggerAesthetics:
  /// setNeuralNetFactory() has to be called first!" without a factory.
  void loadResources() override;

  /// The rating of the whole-image region from the embedding computed here
  /// (see EmbeddingTagger::annotate).
  using EmbeddingTagger::annotate;

  /// The rating from one descriptor ("TaggerAesthetics::annotate: Expected a
  /// single localizedDescriptorResults as input!" for another number);
  /// "TaggerAesthetics: loadResources() has to be called first!" before
  /// loadResources; "TaggerAesthetics::determineTagsWithClassifiers():
  /// Expected a single output from aesthetics classifier network!". One
  /// result for the descriptor's region, without tags when the vocabulary
  /// suppresses the tag.
  std::vector<LocalizedAnnotationResult> annotate(
      std::vector<fe::LocalizedDescriptorResult<float>> const& descriptors,
      misc::ImageWrapper& imageWrapper) const override;

  /// The rating of a distribution over the grades 1, 2, ... (not
  /// necessarily summing to 1), in single precision; an output that sums to
  /// 0 or has no values rates as an expectation of 0 (about 1.002).
  static float rating(std::vector<float> const& grades);

 private:
  std::string classifierNetName_;
  std::shared_ptr<neural_net_interface::NeuralNet> classifierNet_;
};

}  // namespace qor::algorithms::tagging

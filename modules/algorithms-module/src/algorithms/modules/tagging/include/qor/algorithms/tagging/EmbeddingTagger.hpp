#pragma once

// What the taggers that work on a photo's embedding share (tagger kind 3):
// the engine hands them the descriptor a feature extractor computed for the
// whole-image region, or they compute it themselves with the network of
// their task "FEATURE_EXTRACTION".

#include <memory>
#include <string>
#include <vector>

#include "qor/algorithms/tagging/VocabularyTagger.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"

namespace qor::algorithms::tagging {

class EmbeddingTagger : public VocabularyTagger {
 public:
  ~EmbeddingTagger() override;

  /// The tags of the whole-image region from its embedding computed here,
  /// through the descriptor form. Refused, in this order: "<owner>:
  /// setNeuralNetFactory() has to be called first!", "<owner>:
  /// loadResources() has to be called first!", "<owner>: No region segmented
  /// by <segmenter>" unless the segmenter added exactly one region;
  /// fe::extractFeatures' errors (AlgorithmsException 100 for a photo
  /// smaller than the network's input); the descriptor form's.
  std::vector<LocalizedAnnotationResult> annotate(misc::ImageWrapper& imageWrapper) const override;
  using Tagger::annotate;

 protected:
  /// `owner` begins every refusal.
  EmbeddingTagger(std::string const& name, std::int32_t majorVersion, std::int32_t minorVersion,
                  std::string owner);

  /// Reads "WHOLE_IMAGE_SEGMENTER" (refused when empty) and appends it to
  /// the segmenters used, then loads the vocabulary of "LABELS" ("<owner>:
  /// Required plugin parameter LABELS could not be found!" without the key;
  /// loadTagsFromXml's errors).
  void readEmbeddingParameters(utility::OwnParameters const& parameters);

  /// Keeps the factory and the name of the network of "FEATURE_EXTRACTION"
  /// (the factory's error when there is none).
  void setEmbeddingNetwork(misc::NeuralNetFactory* neuralNetFactory);

  /// Makes (or shares) the embedding network; "<owner>: setNeuralNetFactory()
  /// has to be called first!" without a factory.
  void loadEmbeddingNetwork();

  std::string owner_;
  std::string featureNetName_;
  std::shared_ptr<neural_net_interface::NeuralNet> featureNet_;
};

}  // namespace qor::algorithms::tagging

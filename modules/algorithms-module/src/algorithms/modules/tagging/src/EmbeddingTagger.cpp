/*
 * Carries an embedding tagger through its stages: the parameters give the segmenter and the
 * vocabulary, the factory names the feature network, loading makes that network, and annotate
 * computes the whole-image descriptor and hands it to the descriptor form. The calls must come in
 * that order; annotate checks the factory and then the network before doing any work.
 */
#include "qor/algorithms/tagging/EmbeddingTagger.hpp"

#include <stdexcept>

#include "qor/algorithms/fe/ExtractFeatures.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/utility/XmlAnnotationsParser.hpp"

namespace qor::algorithms::tagging {

namespace {

constexpr char const* TASK_FEATURES = "FEATURE_EXTRACTION";
// Embedding taggers describe what a photo shows.
constexpr std::int32_t EMBEDDING_TAGGER_KIND = 3;

}  // namespace

EmbeddingTagger::EmbeddingTagger(std::string const& name, std::int32_t majorVersion,
                                 std::int32_t minorVersion, std::string owner)
    : VocabularyTagger(name, majorVersion, minorVersion, EMBEDDING_TAGGER_KIND),
      owner_(std::move(owner)) {}

EmbeddingTagger::~EmbeddingTagger() = default;

void EmbeddingTagger::readEmbeddingParameters(utility::OwnParameters const& parameters) {
  // The segmenter is read before the labels, so a missing segmenter is reported even when LABELS
  // is also missing.
  readSegmenterName(parameters, owner_);
  annotationMap_ =
      utility::loadTagsFromXml(utility::requiredParameter(parameters, PARAMETER_LABELS, owner_));
}

void EmbeddingTagger::setEmbeddingNetwork(misc::NeuralNetFactory* neuralNetFactory) {
  neuralNetFactory_ = neuralNetFactory;
  // Only the name is fixed here; the network itself is made by loadEmbeddingNetwork.
  featureNetName_ = neuralNetFactory->getNeuralNetForTask(name_, TASK_FEATURES);
}

void EmbeddingTagger::loadEmbeddingNetwork() {
  featureNet_ = factory(owner_).getNeuralNet(featureNetName_, /*createIfMissing=*/true);
}

std::vector<LocalizedAnnotationResult> EmbeddingTagger::annotate(
    misc::ImageWrapper& imageWrapper) const {
  // The factory is checked before the network, so a tagger given neither reports the factory.
  misc::NeuralNetFactory& networks = factory(owner_);
  if (!featureNet_) throw std::runtime_error(owner_ + ": loadResources() has to be called first!");
  auto const region =
      utility::singleRegion(imageWrapper, segmenterName_, owner_ + ": No region segmented by ");
  return annotate(
      fe::describeRegion(imageWrapper, &networks, featureNetName_, region->getGlobalIndex()),
      imageWrapper);
}

}  // namespace qor::algorithms::tagging

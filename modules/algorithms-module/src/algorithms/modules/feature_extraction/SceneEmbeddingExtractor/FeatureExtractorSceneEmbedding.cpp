/*
 * Implements the scene-embedding plug-in. setPluginParameters records the whole-image segmenter,
 * setNeuralNetFactory fixes the network, the descriptor length and the input size, and
 * loadResources takes the network from the factory. compute runs extractFeatures, which fetches
 * the network from the factory by name, and files the flattened vector under the first region of
 * that segmenter. continueIntermediate only repackages values a tagger has already computed. The
 * factory pointer is the precondition that every later call checks, and the factory function at
 * the end is exported as the plug-in's create_plugin_object entry.
 */
#include "FeatureExtractorSceneEmbedding.hpp"

#include <stdexcept>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/fe/ExtractFeatures.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/utility/PluginParameterReading.hpp"
#include "qor/neural_net_interface/Tensor.hpp"

namespace qor::algorithms::fe {

namespace {

constexpr char const* NAME = "SceneEmbeddingExtractor";
constexpr char const* OWNER = "FeatureExtractorSceneEmbedding";
// Prefix for the errors raised while reading the plug-in's own parameter entry.
constexpr char const* PARAMETERS_OWNER = "FeatureExtractorSceneEmbedding::setPluginParameters()";
constexpr char const* PARAMETER_WHOLE_IMAGE_SEGMENTER = "WHOLE_IMAGE_SEGMENTER";
constexpr char const* NO_FACTORY = ": setNeuralNetFactory() has to be called first!";
// Completed in compute with the segmenter name and a closing quote.
constexpr char const* NO_REGION = ": no region from \"";

}  // namespace

// Registers under NAME with version 1.0; the descriptor length is set later, from the network's
// parameters, in setNeuralNetFactory.
FeatureExtractorSceneEmbedding::FeatureExtractorSceneEmbedding() : FeatureExtractor(NAME, 1, 0) {
  descriptorKind_ = 0;
}

FeatureExtractorSceneEmbedding::~FeatureExtractorSceneEmbedding() = default;

void FeatureExtractorSceneEmbedding::setPluginParameters(PluginParameters const& pluginParameters) {
  // Throws when the parameters hold no entry for NAME; segmenterNameParameter throws for an empty
  // or missing name.
  auto const& own = utility::ownParameters(pluginParameters, NAME, PARAMETERS_OWNER);
  std::string segmenter =
      utility::segmenterNameParameter(own, PARAMETER_WHOLE_IMAGE_SEGMENTER, PARAMETERS_OWNER);
  // A second call appends the name again, while segmenter_ keeps only the latest.
  segmenterNames_.push_back(segmenter);
  segmenter_ = std::move(segmenter);
}

void FeatureExtractorSceneEmbedding::setNeuralNetFactory(misc::NeuralNetFactory* neuralNetFactory) {
  // All factory calls come before the first member is assigned, so a throw from the factory leaves
  // the object as it was.
  std::string const network = neuralNetFactory->getFirstAssignedNeuralNet(NAME);
  misc::NeuralNetworkParameters const parameters =
      neuralNetFactory->getNeuralNetworkParameters(network);
  auto const length = static_cast<std::int32_t>(parameters.getFeatureSizeBeforePca());
  auto const width = static_cast<std::uint32_t>(parameters.getImageWidth());
  auto const height = static_cast<std::uint32_t>(parameters.getImageHeight());
  neuralNetFactory_ = neuralNetFactory;
  networkName_ = network;
  setDescriptorLength(length);
  inputWidth_ = width;
  inputHeight_ = height;
}

// Shared guard for loadResources, compute and continueIntermediate.
void FeatureExtractorSceneEmbedding::requireFactory() const {
  if (neuralNetFactory_ == nullptr) {
    throw std::runtime_error(std::string(OWNER) + NO_FACTORY);
  }
}

void FeatureExtractorSceneEmbedding::loadResources() {
  requireFactory();
  // Asks the factory to create the network if it does not hold it yet.
  network_ = neuralNetFactory_->getNeuralNet(networkName_, /*createIfMissing=*/true);
}

std::vector<LocalizedDescriptorResult<float>> FeatureExtractorSceneEmbedding::compute(
    misc::ImageWrapper& imageWrapper) const {
  requireFactory();
  std::vector<float> values =
      extractFeatures(imageWrapper, neuralNetFactory_, networkName_)->flattenAsFloat();
  // The segmenter is looked up only after the network has run, so a photo without regions throws
  // after the feature work is done.
  auto const regions = imageWrapper.getImageRegions(segmenter_);
  if (regions.empty()) {
    throw std::runtime_error(std::string(OWNER) + NO_REGION + segmenter_ + "\"");
  }
  // The first region stands for the whole photo; its global index ties the descriptor to it.
  return {LocalizedDescriptorResult<float>(regions.front()->getGlobalIndex(),
                                           Descriptor<float>(std::move(values)))};
}

std::vector<LocalizedDescriptorResult<float>> FeatureExtractorSceneEmbedding::continueIntermediate(
    std::vector<tagging::LocalizedIntermediateResult> const& intermediateResults) const {
  requireFactory();
  std::vector<LocalizedDescriptorResult<float>> results;
  for (auto const& intermediate : intermediateResults) {
    // Empty vectors are dropped; vectors of any other length are copied as they are, with no check
    // against the descriptor length.
    if (!intermediate.values.empty()) {
      results.emplace_back(intermediate.regionIndex, Descriptor<float>(intermediate.values));
    }
  }
  return results;
}

std::shared_ptr<FeatureExtractor> createFeatureExtractorSceneEmbedding() {
  return std::make_shared<FeatureExtractorSceneEmbedding>();
}

}  // namespace qor::algorithms::fe

// The name the plug-in loader looks up in the shared library.
BOOST_DLL_ALIAS(qor::algorithms::fe::createFeatureExtractorSceneEmbedding, create_plugin_object)

/*
 * Rates a photo's aesthetic appeal from an embedding. Set-up reads this plug-in's own parameters
 * and checks that the vocabulary has the aesthetics node, keeps the classifier network's name, and
 * loadResources makes the embedding and classifier networks; loadResources needs the factory
 * first. annotate must follow loadResources, or classifierNet_ is empty and it throws. It feeds
 * one float descriptor to the classifier as a batch of one, turns the single output into a rating
 * with rating, and maps that score through the vocabulary onto the descriptor's region.
 */
#include "TaggerAesthetics.hpp"

#include <cmath>
#include <stdexcept>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/utility/AssignTags.hpp"

namespace qor::algorithms::tagging {

namespace {

constexpr char const* NAME = "AppealTagger";
constexpr char const* OWNER = "TaggerAesthetics";
constexpr char const* TASK_CLASSIFIER = "AESTHETICS_CLASSIFIER";
constexpr char const* NODE = "image_aesthetics";

// The logistic curve from the expected grade to the rating: 5.5 stays 5.5,
// the ends approach 1 and 10.
constexpr float MIDDLE_GRADE = 5.5f;
// Negative, so a higher expected grade gives a smaller exponent and a higher rating; SPAN and
// LOWEST stretch the logistic's range of 0 to 1 onto 1 to 10.
constexpr float STEEPNESS = -1.5f;
constexpr float SPAN = 9.0f;
constexpr float LOWEST = 1.0f;

}  // namespace

TaggerAesthetics::TaggerAesthetics() : EmbeddingTagger(NAME, 1, /*minorVersion=*/0, OWNER) {}

TaggerAesthetics::~TaggerAesthetics() = default;

void TaggerAesthetics::setPluginParameters(PluginParameters const& pluginParameters) {
  readEmbeddingParameters(utility::ownParameters(pluginParameters, NAME, OWNER));
  // annotationMap_ is checked after readEmbeddingParameters has run, so a vocabulary without the
  // node fails at set-up rather than in annotate.
  if (!annotationMap_.hasName(NODE)) {
    throw std::runtime_error(std::string(OWNER) + ": Required node " + NODE +
                             " could not be found!");
  }
}

void TaggerAesthetics::setNeuralNetFactory(misc::NeuralNetFactory* neuralNetFactory) {
  setEmbeddingNetwork(neuralNetFactory);
  classifierNetName_ = neuralNetFactory->getNeuralNetForTask(NAME, TASK_CLASSIFIER);
}

void TaggerAesthetics::loadResources() {
  loadEmbeddingNetwork();
  // With createIfMissing the factory makes the network when it holds none under this name.
  classifierNet_ = factory(OWNER).getNeuralNet(classifierNetName_, /*createIfMissing=*/true);
}

std::vector<LocalizedAnnotationResult> TaggerAesthetics::annotate(
    std::vector<fe::LocalizedDescriptorResult<float>> const& descriptors,
    misc::ImageWrapper& /*imageWrapper*/) const {
  // Only one descriptor, the whole image's embedding, is accepted; none or several throw rather
  // than being merged.
  if (descriptors.size() != 1) {
    throw std::runtime_error(std::string(OWNER) +
                             "::annotate: Expected a single localizedDescriptorResults as input!");
  }
  if (!classifierNet_) {
    throw std::runtime_error(std::string(OWNER) + ": loadResources() has to be called first!");
  }
  std::vector<float> const& values = descriptors.front().descriptor.values;
  // The tensor takes the descriptor's own floats as raw bytes, shaped 1 x n where n is the
  // descriptor's length.
  auto const input = std::make_shared<neural_net_interface::Tensor>(
      reinterpret_cast<std::uint8_t const*>(values.data()),
      neural_net_interface::Shape{1, static_cast<int>(values.size())},
      neural_net_interface::UnderlyingDataType::FLOAT32);
  auto const outputs = classifierNet_->forward(input, {});
  if (outputs.size() != 1) {
    throw std::runtime_error(
        std::string(OWNER) +
        "::determineTagsWithClassifiers(): Expected a single output from aesthetics classifier "
        "network!");
  }
  // The one score is keyed by the node's vocabulary index, and its value is the rating of the
  // classifier's single output, flattened to floats.
  utility::ScoreList const scores = {{static_cast<unsigned>(annotationMap_.getNode(NODE).index),
                                      rating(outputs.begin()->second->flattenAsFloat())}};
  std::vector<AnnotationResult> results;
  utility::assignTags(scores, annotationMap_, results);
  return {LocalizedAnnotationResult(descriptors.front().regionIndex, std::move(results))};
}

// Example: grades {0,0,0,0,1,1,0,0,0,0} give sum 2 and expected (5 + 6) / 2 = 5.5, so x = 0 and
// the rating is 0.5 * 9 + 1 = 5.5; all weight on grade 10 gives x = -6.75 and about 9.99.
float TaggerAesthetics::rating(std::vector<float> const& grades) {
  float sum = 0.0f;
  for (float const p : grades) sum += p;
  // An output that sums to 0 has no expectation; it rates like an empty one
  // instead of making the rating NaN.
  float expected = 0.0f;
  if (sum != 0.0f) {
    for (std::size_t i = 0; i < grades.size(); ++i) {
      // Dividing each term by the sum normalises a distribution that does not add up to 1; index i
      // stands for grade i + 1.
      expected += grades[i] * static_cast<float>(i + 1) / sum;
    }
  }
  float const x = (expected - MIDDLE_GRADE) * STEEPNESS;
  return 1.0f / (1.0f + std::exp(x)) * SPAN + LOWEST;
}

std::shared_ptr<Tagger> createAppealTagger() { return std::make_shared<TaggerAesthetics>(); }

}  // namespace qor::algorithms::tagging

BOOST_DLL_ALIAS(qor::algorithms::tagging::createAppealTagger, create_plugin_object)

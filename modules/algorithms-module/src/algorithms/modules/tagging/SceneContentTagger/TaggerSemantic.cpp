/*
 * Sets up and runs the SceneContentTagger plug-in. setNeuralNetFactory records network names per
 * task, setPluginParameters reads the vocabulary and detector class names, and loadResources then
 * creates the networks and the detector; requireResources rejects any scoring before that.
 * annotate always runs the detector, then either scores the whole photo with the classifiers
 * (adding the people network when warranted) or scores panorama tiles one by one, and hands the
 * merged pairs to assignTags.
 */
#include "TaggerSemantic.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

#include <boost/dll/alias.hpp>

#include "SceneContentTables.hpp"
#include "qor/algorithms/fe/ExtractFeatures.hpp"
#include "qor/algorithms/ip/ImageGeometryHelpers.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/tagging/DetectorOutputInfo.hpp"
#include "qor/independent/CheckedLookup.hpp"

namespace qor::algorithms::tagging {

namespace {

constexpr char const* NAME = "SceneContentTagger";
constexpr char const* OWNER = "TaggerSemantic";
constexpr char const* TASK_DETECTOR = "DETECTOR";
constexpr char const* PARAMETER_DETECTOR_OUTPUT_INFO = "DETECTOR_OUTPUT_INFO";

constexpr char const* NODE_PORTRAIT = "portrait";
constexpr char const* NODE_PEOPLE = "people";
constexpr char const* NODE_GROUP = "group";
// Composition nodes are removed from panorama tiles; a name missing from the vocabulary is
// allowed.
constexpr char const* COMPOSITION_NODES[] = {"closeup", "framing", "leading_lines"};
constexpr char const* CATEGORY_PEOPLE = "people";
constexpr int MAX_TILES = 5;

using Pairs = TaggerSemantic::Pairs;

// Linear scan; true if any pair carries the index.
bool _holds(Pairs const& pairs, int index) {
  return std::any_of(pairs.begin(), pairs.end(),
                     [&](auto const& pair) { return static_cast<int>(pair.first) == index; });
}

// Removes every pair with the index, not just the first.
void _removeIndex(Pairs& pairs, int index) {
  std::erase_if(pairs, [&](auto const& pair) { return static_cast<int>(pair.first) == index; });
}

void _append(Pairs& to, Pairs const& from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace

TaggerSemantic::TaggerSemantic() : EmbeddingTagger(NAME, 2, /*minorVersion=*/0, OWNER) {}

TaggerSemantic::~TaggerSemantic() = default;

void TaggerSemantic::setPluginParameters(PluginParameters const& pluginParameters) {
  auto const own = utility::ownParameters(pluginParameters, NAME, OWNER);
  readEmbeddingParameters(own);
  detectorOutputInfo_ =
      parseOutputInfo(independent::checkedAt(own, PARAMETER_DETECTOR_OUTPUT_INFO));
}

void TaggerSemantic::setNeuralNetFactory(misc::NeuralNetFactory* neuralNetFactory) {
  setEmbeddingNetwork(neuralNetFactory);
  // One detector, five heads and one specialised network, seven names in all besides the embedding
  // network.
  detectorNetName_ = neuralNetFactory->getNeuralNetForTask(NAME, TASK_DETECTOR);
  for (auto const& [head, task] : scene::CLASSIFIER_TASKS) {
    classifierNetNames_[head] = neuralNetFactory->getNeuralNetForTask(NAME, task);
  }
  for (auto const& [category, task] : scene::SPECIALIZED_CLASSIFIER_TASKS) {
    specializedNetNames_[category] = neuralNetFactory->getNeuralNetForTask(NAME, task);
  }
}

void TaggerSemantic::loadResources() {
  loadEmbeddingNetwork();
  misc::NeuralNetFactory& networks = factory(OWNER);
  detectorNet_ = networks.getNeuralNet(detectorNetName_, /*createIfMissing=*/true);
  for (auto const& [head, task] : scene::CLASSIFIER_TASKS) {
    classifierNets_[head] = networks.getNeuralNet(independent::checkedAt(classifierNetNames_, head),
                                                  /*createIfMissing=*/true);
  }
  for (auto const& [category, task] : scene::SPECIALIZED_CLASSIFIER_TASKS) {
    specializedNets_[category] = networks.getNeuralNet(
        independent::checkedAt(specializedNetNames_, category), /*createIfMissing=*/true);
  }
  // The detector is created last, so requireResources passes only once every network above has
  // loaded; an exception earlier leaves it null.
  objectDetector_ = std::make_shared<detection::YoloV5Detector>(detectorNet_);
}

void TaggerSemantic::requireResources() const {
  if (!objectDetector_) {
    throw std::runtime_error(std::string(OWNER) + ": loadResources() has to be called first!");
  }
}

std::vector<LocalizedAnnotationResult> TaggerSemantic::annotate(
    std::vector<fe::LocalizedDescriptorResult<float>> const& descriptors,
    misc::ImageWrapper& imageWrapper) const {
  if (descriptors.size() != 1) {
    throw std::runtime_error(std::string(OWNER) +
                             "::annotate: Expected a single localizedDescriptorResults as input!");
  }
  requireResources();
  fe::Descriptor<float> const& descriptor = descriptors.front().descriptor;
  // The detector runs for every photo, panorama or not.
  Pairs detectorPairs = determineTagsWithDetector(imageWrapper);
  Pairs merged;
  if (!imageWrapper.isPanorama() && !imageWrapper.isVerticalPanorama()) {
    Pairs const classifierPairs = determineTagsWithClassifiers(descriptor);
    int const portrait = annotationMap_.getNode(NODE_PORTRAIT).index;
    int const people = annotationMap_.getNode(NODE_PEOPLE).index;
    int const group = annotationMap_.getNode(NODE_GROUP).index;
    // Example: the classifier gives "people" without "group", so the people network runs; if
    // "group" is present it is skipped even when the detector gave "portrait".
    if (!_holds(classifierPairs, group) &&
        (_holds(classifierPairs, people) || _holds(detectorPairs, portrait))) {
      auto const [nothingFound, specialPairs] =
          determineTagsWithSpecializedClassifiers(imageWrapper, CATEGORY_PEOPLE);
      // A person the specialised network sees nothing of is no portrait.
      if (nothingFound) _removeIndex(detectorPairs, portrait);
      _append(merged, specialPairs);
    }
    _append(merged, classifierPairs);
  } else {
    // Panoramas never keep the detector's "portrait".
    _removeIndex(detectorPairs, annotationMap_.getNode(NODE_PORTRAIT).index);
    // Composition describes a whole frame, which a tile is not.
    std::set<int> composition;
    for (char const* name : COMPOSITION_NODES) {
      // An absent name inserts -1 instead of letting getNode throw.
      composition.insert(annotationMap_.hasName(name) ? annotationMap_.getNode(name).index : -1);
    }
    for (fe::Descriptor<float> const& tile : panoramaDescriptors(imageWrapper, descriptor)) {
      Pairs tilePairs = determineTagsWithClassifiers(tile);
      std::erase_if(tilePairs, [&](auto const& pair) {
        return composition.contains(static_cast<int>(pair.first));
      });
      _append(merged, tilePairs);
    }
  }
  // Detector pairs are appended last, so merged can hold one index more than once; assignTags
  // receives them all.
  _append(merged, detectorPairs);
  std::vector<AnnotationResult> results;
  utility::assignTags(merged, annotationMap_, results);
  // Exactly one result, tagged with the input descriptor's region index.
  return {LocalizedAnnotationResult(descriptors.front().regionIndex, std::move(results))};
}

std::vector<fe::Descriptor<float>> TaggerSemantic::panoramaDescriptors(
    misc::ImageWrapper& wrapper, fe::Descriptor<float> const& descriptor) const {
  misc::NeuralNetFactory& networks = factory(OWNER);
  misc::NeuralNetworkParameters const& parameters =
      networks.getNeuralNetworkParameters(featureNetName_);
  // Scales to the shorter network input side without upscaling, then cuts at most five tiles,
  // rounding the count down.
  int const side = std::min(parameters.getImageWidth(), parameters.getImageHeight());
  cv::Mat const image = wrapper.getImageByMinDimension(
      static_cast<unsigned>(side), misc::ResizeMethod::OVERFLOW_PILLOW_BICUBIC,
      misc::ResizeSource::BEST_STORED_COPY, misc::ColorSpace::RGB, /*allowUpscale=*/false);
  std::vector<cv::Mat> const tiles = ip::tilePanoramaImage(image, /*roundDown=*/true, MAX_TILES);
  std::vector<fe::Descriptor<float>> tileDescriptors;
  tileDescriptors.reserve(tiles.size());
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    // The middle tile reuses the given embedding: with five tiles that is i = 2, and with four
    // tiles also i = 2.
    if (i == tiles.size() / 2) {
      tileDescriptors.push_back(descriptor);
    } else {
      tileDescriptors.emplace_back(
          fe::extractFeatures(tiles[i], &networks, featureNetName_)->flattenAsFloat());
    }
  }
  return tileDescriptors;
}

std::shared_ptr<Tagger> createSceneContentTagger() { return std::make_shared<TaggerSemantic>(); }

}  // namespace qor::algorithms::tagging

// Exports the factory function from the shared library under the symbol create_plugin_object.
BOOST_DLL_ALIAS(qor::algorithms::tagging::createSceneContentTagger, create_plugin_object)

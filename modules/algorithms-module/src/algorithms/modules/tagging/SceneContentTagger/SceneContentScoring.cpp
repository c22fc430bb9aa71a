// The scene-content tagger's scores: classifier heads, the specialised
// people network and the object detector, each turned into (node index,
// confidence) pairs.

#include <algorithm>
#include <stdexcept>

#include "SceneContentTables.hpp"
#include "TaggerSemantic.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/utility/Scoring.hpp"
#include "qor/independent/CheckedLookup.hpp"
#include "qor/neural_net_interface/ImageTensor.hpp"

namespace qor::algorithms::tagging {

namespace {

// Name under which factory() is asked for the network factory, and whose parameters are read.
constexpr char const* OWNER = "TaggerSemantic";
constexpr char const* NODE_PEOPLE = "people";
constexpr char const* NODE_PORTRAIT = "portrait";
// Key into scene::INDEX_OFFSETS for detector classes, giving offset 30000, so detector class c
// becomes node 30000 + c.
constexpr char const* DETECTOR_SOURCE = "detector";
// A single person this large (the larger of the box's relative sides) is a
// portrait.
constexpr float PORTRAIT_BOX_SIZE = 0.6f;

using utility::confidenceAboveThreshold;

}  // namespace

// Flattens the head's output and reads position i as node offset + i. For example, with offset
// 10000, position 3 is node 10003: a score of 0.65 is kept if that node sets threshold 0.6, and
// dropped under the head default of 0.75.
TaggerSemantic::Pairs TaggerSemantic::evaluateClipClassifierOutput(
    std::shared_ptr<neural_net_interface::Tensor> const& output, unsigned const& offset,
    float const& defaultThreshold) const {
  std::vector<float> const scores = output->flattenAsFloat();
  Pairs pairs;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    unsigned const index = offset + static_cast<unsigned>(i);
    AnnotationNode const& node = annotationMap_.getNode(static_cast<int>(index));
    float const threshold = node.hasThreshold ? node.threshold : defaultThreshold;
    // The comparison is inclusive, so a score equal to its threshold is kept.
    if (scores[i] >= threshold) {
      pairs.emplace_back(index, confidenceAboveThreshold(scores[i], threshold));
    }
  }
  return pairs;
}

// Wraps the descriptor's float values as a batch-of-one 1 x N FLOAT32 tensor and feeds that same
// tensor to every head.
TaggerSemantic::Pairs TaggerSemantic::determineTagsWithClassifiers(
    fe::Descriptor<float> const& descriptor) const {
  requireResources();
  auto const input = std::make_shared<neural_net_interface::Tensor>(
      reinterpret_cast<std::uint8_t const*>(descriptor.values.data()),
      neural_net_interface::Shape{1, static_cast<int>(descriptor.values.size())},
      neural_net_interface::UnderlyingDataType::FLOAT32);
  Pairs pairs;
  // Heads run in CLASSIFIER_TASKS order (global, local, detector, bird, people) and their pairs
  // are concatenated in that order; repeated node indices are not merged here.
  for (auto const& [head, task] : scene::CLASSIFIER_TASKS) {
    auto const outputs = independent::checkedAt(classifierNets_, head)->forward(input, {});
    if (outputs.size() != 1) {
      throw std::runtime_error(
          "TaggerSemantic::determineTagsWithClassifiers(): Expected a single output from "
          "classifier network!");
    }
    // The head's name picks its offset, e.g. "bird" gives 40000; every head shares the default
    // threshold 0.75.
    Pairs const headPairs = evaluateClipClassifierOutput(
        outputs.begin()->second, independent::checkedAt(scene::INDEX_OFFSETS, head),
        scene::CLASSIFIER_THRESHOLD);
    pairs.insert(pairs.end(), headPairs.begin(), headPairs.end());
  }
  return pairs;
}

std::pair<bool, TaggerSemantic::Pairs> TaggerSemantic::determineTagsWithSpecializedClassifiers(
    misc::ImageWrapper& wrapper, std::string const& category) const {
  requireResources();
  std::string const& netName = independent::checkedAt(specializedNetNames_, category);
  misc::NeuralNetworkParameters const& parameters =
      factory(OWNER).getNeuralNetworkParameters(netName);
  // The photo is resized bilinearly to the network's exact input size, without upscaling, so a
  // photo smaller than the input fails in the wrapper.
  cv::Mat const image = wrapper.getImage(
      static_cast<unsigned>(parameters.getImageWidth()),
      static_cast<unsigned>(parameters.getImageHeight()), misc::ResizeMethod::PILLOW_BILINEAR,
      misc::ResizeSource::BEST_STORED_COPY, misc::ColorSpace::RGB, /*allowUpscale=*/false);
  auto const outputs =
      independent::checkedAt(specializedNets_, category)
          ->forward(std::make_shared<neural_net_interface::ImageTensor>(image), {});
  auto const subClassifiers = scene::SUB_CLASSIFIERS.find(category);
  if (subClassifiers == scene::SUB_CLASSIFIERS.end()) {
    throw std::runtime_error(
        "TaggerSemantic: Missing definition of subclassifiers for classifier '" + category + "'");
  }

  // Becomes false as soon as one sub-classifier's best position is not 0, even when that score
  // then misses its threshold and yields no pair.
  bool nothingFound = true;
  Pairs pairs;
  for (std::string const& sub : subClassifiers->second) {
    std::vector<float> const scores = independent::checkedAt(outputs, sub)->flattenAsFloat();
    if (scores.empty()) {
      throw std::runtime_error("TaggerSemantic: Empty result from sub classifier '" + sub +
                               "' of classifier '" + category + "'!");
    }
    // max_element returns the first maximum, so a tie with position 0 counts as nothing found.
    auto const best = std::max_element(scores.begin(), scores.end());
    auto const position = static_cast<unsigned>(best - scores.begin());
    // Position 0 stands for none of the sub-classifier's nodes.
    if (position == 0) continue;
    nothingFound = false;
    // Position k maps to node offset + k - 1. For example, "orientation" at position 2 gives node
    // 70001; if that node is named "back" it needs 0.995, and an unlisted name falls back to 0.7.
    unsigned const index = independent::checkedAt(scene::INDEX_OFFSETS, sub) + position - 1;
    float threshold = scene::SUB_CLASSIFIER_THRESHOLD;
    auto const table = scene::SUB_CLASSIFIER_THRESHOLDS.find(sub);
    if (table != scene::SUB_CLASSIFIER_THRESHOLDS.end()) {
      threshold =
          scene::thresholdOf(table->second, annotationMap_.getNode(static_cast<int>(index)).name,
                             scene::SUB_CLASSIFIER_THRESHOLD);
    }
    if (*best >= threshold) pairs.emplace_back(index, confidenceAboveThreshold(*best, threshold));
  }
  return {nothingFound, pairs};
}

// Scales the photo so its longer side equals the larger network input side, upscaling allowed,
// then filters the detections by class, box size and confidence.
TaggerSemantic::Pairs TaggerSemantic::determineTagsWithDetector(misc::ImageWrapper& wrapper) const {
  requireResources();
  misc::NeuralNetworkParameters const& parameters =
      factory(OWNER).getNeuralNetworkParameters(detectorNetName_);
  int const side = std::max(parameters.getImageWidth(), parameters.getImageHeight());
  cv::Mat const image = wrapper.getImageByMaxDimension(
      static_cast<unsigned>(side), misc::ResizeMethod::OVERFLOW,
      misc::ResizeSource::BEST_STORED_COPY, misc::ColorSpace::RGB, /*allowUpscale=*/true);
  std::vector<detection::DetectionResult> const detections = objectDetector_->detect(image);

  unsigned const offset = independent::checkedAt(scene::INDEX_OFFSETS, DETECTOR_SOURCE);
  Pairs pairs;
  std::vector<detection::DetectionResult> kept;
  for (detection::DetectionResult const& detection : detections) {
    // Every detected class index must be named in the output info, or the call throws; named
    // classes outside DETECTOR_CLASSES are skipped silently.
    auto const name = detectorOutputInfo_.find(static_cast<int>(detection.classIndex));
    if (name == detectorOutputInfo_.end()) {
      throw std::runtime_error("TaggerSemantic::determineTagsWithDetector(): Class index '" +
                               std::to_string(detection.classIndex) +
                               "' not found in detector output info!");
    }
    if (!scene::DETECTOR_CLASSES.contains(name->second)) continue;
    cv::Rect_<float> const& box = detection.boundingBox;
    float const minSize = scene::thresholdOf(scene::DETECTOR_MIN_BOX_SIZES, name->second,
                                             scene::DETECTOR_MIN_BOX_SIZE);
    // Box sides are relative, so a 0.15 x 0.18 box is dropped for a car (minimum 0.2) but kept for
    // a person (minimum 0.13).
    if (std::max(box.width, box.height) < minSize) continue;
    float const threshold = scene::thresholdOf(scene::DETECTOR_CONFIDENCE_THRESHOLDS, name->second,
                                               scene::DETECTOR_CONFIDENCE_THRESHOLD);
    if (detection.confidence < threshold) continue;
    pairs.emplace_back(offset + static_cast<unsigned>(detection.classIndex),
                       confidenceAboveThreshold(detection.confidence, threshold));
    // kept grows in step with pairs, so kept[i] is the detection behind pairs[i]; the portrait
    // step below relies on this pairing.
    kept.push_back(detection);
  }

  if (pairs.empty()) return pairs;
  // Comparing against the people node works only because detector offset + class index equals that
  // node's index in the vocabulary.
  int const people = annotationMap_.getNode(NODE_PEOPLE).index;
  int count = 0;
  detection::DetectionResult const* person = nullptr;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (static_cast<int>(pairs[i].first) == people) {
      ++count;
      person = &kept[i];
    }
  }
  // Needs exactly one kept person. For example, a single person with a 0.5 x 0.7 box adds
  // "portrait" (0.7 >= 0.6), while two persons add nothing. The portrait's confidence is computed
  // against the people threshold of 0.65.
  if (count == 1 &&
      std::max(person->boundingBox.width, person->boundingBox.height) >= PORTRAIT_BOX_SIZE) {
    float const threshold = scene::thresholdOf(scene::DETECTOR_CONFIDENCE_THRESHOLDS, NODE_PEOPLE,
                                               scene::DETECTOR_CONFIDENCE_THRESHOLD);
    pairs.emplace_back(annotationMap_.getNode(NODE_PORTRAIT).index,
                       confidenceAboveThreshold(person->confidence, threshold));
  }
  return pairs;
}

}  // namespace qor::algorithms::tagging

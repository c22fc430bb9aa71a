/*
 * Turns network outputs for a face cut-out into face attributes, or into a descriptor for
 * identification. AbstractFaceClassifier::classify skips non-frontal faces, clears the attributes
 * of each remaining face and hands it to classifyFace. DefaultFaceClassifier runs its preprocessor
 * and network once per face through _run, then reads six named outputs, checking their sizes in
 * _values. Age is set first because gender depends on it, and beard depends on both age and
 * gender. The glasses class decides whether eyes are classified. DefaultFaceIdentifier stores the
 * flattened single output as the face's descriptor.
 */
#include "qor/algorithms/face/FaceClassifier.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "qor/algorithms/misc/ImagePreprocessing.hpp"
#include "qor/independent/CheckedLookup.hpp"
#include "qor/neural_net_interface/ImageTensor.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"

namespace qor::algorithms::face {

namespace {

using neural_net_interface::ImageTensor;
using neural_net_interface::Tensor;
using Outputs = std::unordered_map<std::string, std::shared_ptr<Tensor>>;

// Inclusive bands: a score at or beyond a limit decides, one between the two
// limits of its attribute decides nothing.
constexpr float GENDER_HIGH_FROM = 0.6f;
constexpr float GENDER_LOW_UP_TO = 0.4f;
constexpr float BEARD_HIGH_FROM = 0.85f;
constexpr float BEARD_LOW_UP_TO = 0.15f;
constexpr float EYES_CLOSED_FROM = 0.85f;
constexpr float EYES_OPEN_UP_TO = 0.15f;
constexpr float NOT_SMILING_FROM = 0.6f;
constexpr float SMILING_UP_TO = 0.4f;

// The age output must hold exactly this many scores, and _agePosition clamps its result to 0..4.
constexpr std::size_t AGE_CLASSES = 5;

// Preprocesses into a fresh Mat and forwards it once, asking only for the outputs named, keyed by
// name.
Outputs _run(neural_net_interface::NeuralNet const& network,
             misc::ImagePreprocessor const& preprocessor, cv::Mat const& image,
             std::vector<std::string> const& outputNames) {
  cv::Mat input;
  preprocessor(image, input);
  return network.forward(std::make_shared<ImageTensor>(input), outputNames);
}

// The output's values; refused unless it has at least `least` of them (and
// no more than `most`), so that no later read leaves the list.
std::vector<float> _values(Outputs const& outputs, char const* name, char const* label,
                           std::size_t least, std::size_t most) {
  std::vector<float> values = independent::checkedAt(outputs, name)->flattenAsFloat();
  if (values.size() < least || values.size() > most) {
    throw std::runtime_error(std::string("DefaultFaceClassifier: Unexpected output size from "
                                         "network for '") +
                             label + "' result!");
  }
  return values;
}

// Position in the five age classes of the expectation over the age scores:
// the nearest integer, halves away from zero, kept within the table (age
// scores that do not sum to 1 may point past either end).
std::size_t _agePosition(std::vector<float> const& ages) {
  // Example: ages {0, 0.2, 0.6, 0.2, 0} give 0.2 + 1.2 + 0.6 = 2.0, so position 2. Scores weighted
  // toward index 4 that sum to 1.5 reach 6 and are clamped to 4.
  float expectation = 0.0f;
  for (std::size_t i = 0; i < ages.size(); ++i) expectation += static_cast<float>(i) * ages[i];
  float const nearest = std::round(expectation);
  // Written as a negation so that a NaN expectation, a zero one or a negative one all land on
  // class 0.
  if (!(nearest > 0.0f)) return 0;
  return nearest >= static_cast<float>(AGE_CLASSES - 1) ? AGE_CLASSES - 1
                                                        : static_cast<std::size_t>(nearest);
}

}  // namespace

void AbstractFaceClassifier::classify(std::vector<Face>& faces) const {
  for (Face& face : faces) {
    // Non-frontal faces keep whatever attributes they already had; they are neither reset nor
    // classified.
    if (!face.frontal) continue;
    // Attributes that a band leaves undecided must not carry over from an earlier classification.
    face.resetAttributes();
    classifyFace(face);
  }
}

DefaultFaceClassifier::DefaultFaceClassifier(
    std::shared_ptr<neural_net_interface::NeuralNet> network,
    std::shared_ptr<misc::ImagePreprocessor> preprocessor)
    : network_(std::move(network)), preprocessor_(std::move(preprocessor)) {}

void DefaultFaceClassifier::classifyFace(Face& face) const {
  static std::vector<std::string> const names = {OUTPUT_AGE,    OUTPUT_BEARD,   OUTPUT_EYES,
                                                 OUTPUT_GENDER, OUTPUT_GLASSES, OUTPUT_SMILE};
  Outputs const outputs = _run(*network_, *preprocessor_, face.image, names);
  // The largest size_t, so the upper bound never refuses.
  std::size_t const any = static_cast<std::size_t>(-1);
  std::vector<float> const ages = _values(outputs, OUTPUT_AGE, "age", AGE_CLASSES, AGE_CLASSES);
  float const beardScore = _values(outputs, OUTPUT_BEARD, "beard", 1, any)[0];
  float const eyesClosed = _values(outputs, OUTPUT_EYES, "eyes", 1, any)[0];
  float const genderScore = _values(outputs, OUTPUT_GENDER, "gender", 1, any)[0];
  // At least two scores, because glasses[1] is read below no matter which class wins.
  std::vector<float> const glasses = _values(outputs, OUTPUT_GLASSES, "glasses", 2, any);
  float const notSmiling = _values(outputs, OUTPUT_SMILE, "smile", 1, any)[0];

  auto const ageIndex = static_cast<std::uint32_t>(age::AGE_CLASS_0 + _agePosition(ages));
  // The confidence is the highest age score, which need not be the score of the class chosen from
  // the expectation.
  float const ageScore = *std::max_element(ages.begin(), ages.end());
  face.setAttribute(attributes::AGE, {ageIndex, ageScore, ageScore});

  // Gender is set only above the first age class. A score of 0.3 gives GENDER_LOW with confidence
  // 0.7, and 0.5 sets nothing.
  if (ageIndex != age::AGE_CLASS_0) {
    if (genderScore >= GENDER_HIGH_FROM) {
      face.setAttribute(attributes::GENDER, {gender::GENDER_HIGH, genderScore, genderScore});
    } else if (genderScore <= GENDER_LOW_UP_TO) {
      face.setAttribute(attributes::GENDER, {gender::GENDER_LOW, 1.0f - genderScore, genderScore});
    }
  }

  // Read back from the face, so the null check covers an undecided or skipped gender.
  FaceAttribute const* const genderClass = face.attribute(attributes::GENDER);
  // Beard is judged only when gender came out as GENDER_LOW and age lies beyond the first two
  // classes.
  if (ageIndex != age::AGE_CLASS_0 && ageIndex != age::AGE_CLASS_1 && genderClass != nullptr &&
      genderClass->getIndex() == gender::GENDER_LOW) {
    if (beardScore >= BEARD_HIGH_FROM) {
      face.setAttribute(attributes::BEARD, {beard::BEARD_HIGH, beardScore, 1.0f - beardScore});
    } else if (beardScore <= BEARD_LOW_UP_TO) {
      face.setAttribute(attributes::BEARD,
                        {beard::BEARD_LOW, 1.0f - beardScore, 1.0f - beardScore});
    }
  }

  auto const best = std::max_element(glasses.begin(), glasses.end());
  // On a tie, max_element keeps the first highest score, so the lower class wins.
  auto const glassesClass = static_cast<std::uint32_t>(best - glasses.begin());
  face.setAttribute(attributes::GLASSES,
                    {glasses::GLASSES_CLASS_0 + glassesClass, *best, 1.0f - glasses[1]});

  // Stays 0 when the glasses class is GLASSES_CLASS_2, where eyes are not judged.
  float eyesOpen = 0.0f;
  if (glasses::GLASSES_CLASS_0 + glassesClass != glasses::GLASSES_CLASS_2) {
    if (eyesClosed >= EYES_CLOSED_FROM) {
      face.setAttribute(attributes::EYES,
                        {expression::eyes::EYES_CLOSED, eyesClosed, 1.0f - eyesClosed});
    } else if (eyesClosed <= EYES_OPEN_UP_TO) {
      face.setAttribute(attributes::EYES,
                        {expression::eyes::EYES_OPEN, 1.0f - eyesClosed, 1.0f - eyesClosed});
    }
    eyesOpen = 1.0f - eyesClosed;
  }
  // Always set, even when no EYES attribute was decided.
  face.setAttribute(attributes::EYES_OPEN_SCORE, {EYES_OPEN_SCORE_INDEX, eyesOpen, eyesOpen});

  // A notSmiling of 0.3 gives SMILING with confidence 0.7, and 0.5 leaves MOUTH unset; SMILE_SCORE
  // is set in every case.
  if (notSmiling >= NOT_SMILING_FROM) {
    face.setAttribute(attributes::MOUTH,
                      {expression::mouth::NOT_SMILING, notSmiling, 1.0f - notSmiling});
  } else if (notSmiling <= SMILING_UP_TO) {
    face.setAttribute(attributes::MOUTH,
                      {expression::mouth::SMILING, 1.0f - notSmiling, 1.0f - notSmiling});
  }
  float const smile = 1.0f - notSmiling;
  face.setAttribute(attributes::SMILE_SCORE, {SMILE_SCORE_INDEX, smile, smile});
}

DefaultFaceIdentifier::DefaultFaceIdentifier(
    std::shared_ptr<neural_net_interface::NeuralNet> network,
    std::shared_ptr<misc::ImagePreprocessor> preprocessor, std::string outputName)
    : network_(std::move(network)),
      preprocessor_(std::move(preprocessor)),
      outputName_(std::move(outputName)) {}

std::shared_ptr<DefaultFaceIdentifier> DefaultFaceIdentifier::ofSingleOutput(
    std::shared_ptr<neural_net_interface::NeuralNet> const& network,
    std::shared_ptr<misc::ImagePreprocessor> const& preprocessor, std::string const& refusal) {
  // The network must expose exactly one output. Otherwise the caller's refusal text is thrown with
  // the actual count appended.
  std::vector<std::string> const outputs = network->getOutputNames();
  if (outputs.size() != 1) {
    throw std::invalid_argument(refusal + std::to_string(outputs.size()));
  }
  return std::make_shared<DefaultFaceIdentifier>(network, preprocessor, outputs.front());
}

void DefaultFaceIdentifier::classifyFace(Face& face) const {
  // Only the single stored output is requested, and its flattened values replace any earlier
  // descriptor.
  Outputs const outputs = _run(*network_, *preprocessor_, face.image, {outputName_});
  face.descriptor = independent::checkedAt(outputs, outputName_)->flattenAsFloat();
}

}  // namespace qor::algorithms::face

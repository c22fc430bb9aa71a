/*
 * Tags the faces on a face segmenter's regions and the photo they belong to. annotateIntermediate
 * cuts one face per region, using the segmenter's landmark model when loadResources built an
 * aligner. It classifies frontal faces of at least 64 pixels a side and identifies every frontal
 * face when an identification network exists, collecting per-face scores and a PhotoSummary. From
 * these it derives the photo's face counts and mean scores. The set-up order matters:
 * setNeuralNetFactory loads the vocabulary and network names the later steps use, and
 * loadResources may give both networks a pass-through preprocessor so that one resize serves both.
 */
#include "TaggerFace.hpp"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/face/FaceRegions.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"

namespace qor::algorithms::tagging {

namespace {

namespace attributes = face::attributes;

constexpr char const* NAME = "PortraitTagger";
constexpr char const* OWNER = "TaggerFace";
// Task names looked up in the network factory; the identification task is optional, the
// classification task is not.
constexpr char const* TASK_CLASSIFICATION = "FACE_CLASSIFICATION";
constexpr char const* TASK_IDENTIFICATION = "FACE_IDENTIFICATION";

// Indices of the vocabulary the tagger scores itself (the attribute
// classes are the face library's).
constexpr unsigned PEOPLE = 1;
constexpr unsigned PORTRAIT = 2;
constexpr unsigned ONE_PERSON = 3;
constexpr unsigned TWO_PEOPLE = 4;
constexpr unsigned THREE_PEOPLE = 5;
constexpr unsigned GROUP = 6;
constexpr unsigned CROWD = 7;
// Photo-level means of the per-face smile and eyes-open scores, emitted only when the vocabulary
// also holds the matching per-face index.
constexpr unsigned OVERALL_SMILE_SCORE = 102;
constexpr unsigned OVERALL_EYES_OPEN_SCORE = 103;
constexpr unsigned ALL_EYES_CLOSED = 104;
constexpr unsigned FRONTAL_FACE = 1000;
constexpr unsigned OTHER_FACE = 1001;

// The vocabulary must define these, in the order they are tested (index 0
// is never scored; 104 is checked when it is emitted).
std::vector<int> const REQUIRED_INDICES = {0,  1,  2,  3,  4,  5,  6,   7,   1000, 1001,
                                           15, 16, 23, 24, 17, 18, 13,  14,  8,    9,
                                           10, 11, 12, 20, 21, 22, 100, 101, 102,  103};

// A portrait's one face spans at least this share of the photo's width.
constexpr float PORTRAIT_WIDTH = 0.1f;
// Ten or more faces also tag a crowd; the group score reaches 1 at the same count.
constexpr std::size_t CROWD_SIZE = 10;
// Smaller faces are not classified.
constexpr int SMALLEST_CLASSIFIED_SIDE = 64;
// Face-based tags are never given full confidence.
constexpr float CONFIDENCE_FACTOR = 0.99f;
// A summary value no face speaks for.
constexpr float UNKNOWN_SUMMARY = 0.5f;
// Passed as getOriginal's minimum side for the BGR photo.
constexpr unsigned MINIMUM_SIDE = 256;

// Hands the already prepared picture on: used when the two networks share
// one resizing.
class PreparedInput : public misc::ImagePreprocessor {
 public:
  // Pass-through: annotateIntermediate has already resized the face with sharedResize_, so both
  // networks read the same picture.
  void operator()(cv::Mat const& input, cv::Mat& output) const override { output = input; }
};

// Only two misc::Resize steps with equal size and method count as the same. Any other
// preprocessor, or any mismatch, keeps separate preprocessing for each network.
bool _sameResize(misc::ImagePreprocessor const& a, misc::ImagePreprocessor const& b) {
  auto const* const first = dynamic_cast<misc::Resize const*>(&a);
  auto const* const second = dynamic_cast<misc::Resize const*>(&b);
  return first != nullptr && second != nullptr && first->size() == second->size() &&
         first->method() == second->method();
}

// Empty input would divide by zero. Every caller first checks that the list is non-empty, or that
// anyFrontal is set, which fills the raw-value lists in the same step.
float _mean(std::vector<float> const& values) {
  return std::accumulate(values.begin(), values.end(), 0.0f) / static_cast<float>(values.size());
}

void _scale(std::vector<AnnotationResult>& results) {
  // Applied to the final results, so a score of 1.0 becomes 0.99.
  for (AnnotationResult& result : results) result.confidence *= CONFIDENCE_FACTOR;
}

// What the photo's faces give the whole image, gathered face by face.
struct PhotoSummary {
  std::vector<float> eyesOpenScores;
  std::vector<float> smileScores;
  std::vector<float> mouthRawValues;
  std::vector<float> genderRawValues;
  // Starts true and is cleared by any frontal face without a closed-eyes verdict; it is only used
  // together with anyFrontal.
  bool allEyesClosed = true;
  bool anyFrontal = false;

  // Only the mouth and gender positions get means; every other position keeps 0.5.
  std::vector<float> values() const {
    std::vector<float> summary(face::CLASSIFIED_FACE_ATTRIBUTES.size(), UNKNOWN_SUMMARY);
    // Without a frontal face there is nothing to average: the values stay
    // unknown rather than 0 / 0.
    if (!anyFrontal) return summary;
    for (std::size_t i = 0; i < summary.size(); ++i) {
      if (face::CLASSIFIED_FACE_ATTRIBUTES[i] == attributes::MOUTH)
        summary[i] = _mean(mouthRawValues);
      if (face::CLASSIFIED_FACE_ATTRIBUTES[i] == attributes::GENDER) {
        summary[i] = _mean(genderRawValues);
      }
    }
    return summary;
  }
};

float _rawValue(face::Face const& face, std::string_view key) {
  face::FaceAttribute const* const attribute = face.attribute(key);
  // A face without the attribute adds 0 to the mean.
  return attribute == nullptr ? 0.0f : attribute->getRawValue();
}

utility::ScoreList _imageScores(std::vector<face::Face> const& faces, PhotoSummary const& summary,
                                AnnotationMap const& map) {
  // n counts every face region: frontal or not, and including faces whose picture came out empty.
  std::size_t const n = faces.size();
  utility::ScoreList scores;
  if (n >= 1) scores.emplace_back(PEOPLE, 1.0f);
  if (n == 2) scores.emplace_back(TWO_PEOPLE, 1.0f);
  if (n == 1) {
    scores.emplace_back(ONE_PERSON, 1.0f);
    if (faces.front().rectangle.size.width >= PORTRAIT_WIDTH) scores.emplace_back(PORTRAIT, 1.0f);
  }
  if (n >= 3) {
    if (n == 3) scores.emplace_back(THREE_PEOPLE, 1.0f);
    // The group confidence grows with the count: 3 faces give 0.3, 4 give 0.4, and 10 or more give
    // 1.
    scores.emplace_back(GROUP, std::min(static_cast<float>(n) / 10.0f, 1.0f));
    if (n >= CROWD_SIZE) scores.emplace_back(CROWD, 1.0f);
  }
  // Needs anyFrontal, because with no frontal face allEyesClosed would still hold its initial
  // true.
  if (summary.allEyesClosed && summary.anyFrontal) scores.emplace_back(ALL_EYES_CLOSED, 1.0f);
  // The photo's mean is emitted under the same vocabulary condition as the per-face scores.
  if (!summary.eyesOpenScores.empty() && map.hasId(face::EYES_OPEN_SCORE_INDEX)) {
    scores.emplace_back(OVERALL_EYES_OPEN_SCORE, _mean(summary.eyesOpenScores));
  }
  if (!summary.smileScores.empty() && map.hasId(face::SMILE_SCORE_INDEX)) {
    scores.emplace_back(OVERALL_SMILE_SCORE, _mean(summary.smileScores));
  }
  return scores;
}

}  // namespace

TaggerFace::TaggerFace() : VocabularyTagger(NAME, 1, /*minorVersion=*/0, 3) {}

TaggerFace::~TaggerFace() = default;

void TaggerFace::setNeuralNetFactory(misc::NeuralNetFactory* neuralNetFactory) {
  misc::NeuralNetFactory& networks = utility::requiredFactory(neuralNetFactory, OWNER);
  neuralNetFactory_ = neuralNetFactory;
  classificationNetName_ = networks.getNeuralNetForTask(NAME, TASK_CLASSIFICATION);
  classificationParameters_ = networks.getNeuralNetworkParameters(classificationNetName_);
  // Without this task, identifier_ stays empty and no face is identified.
  hasIdentifier_ = networks.hasNeuralNetForTask(NAME, TASK_IDENTIFICATION);
  if (hasIdentifier_) {
    identificationNetName_ = networks.getNeuralNetForTask(NAME, TASK_IDENTIFICATION);
  }
  // The vocabulary comes from the classification network's label file, not from the plug-in
  // parameters, so it is set before setPluginParameters runs.
  annotationMap_ = loadLabels(classificationParameters_->getLabelFile(), OWNER, REQUIRED_INDICES);
}

void TaggerFace::setPluginParameters(PluginParameters const& pluginParameters) {
  // Only checks that setNeuralNetFactory ran first; the returned factory is not used here.
  factory(OWNER);
  auto const own = utility::ownParameters(pluginParameters, NAME, OWNER);
  readSegmenterName(own, OWNER);
  faceRegionSegmenterName_ =
      utility::segmenterNameParameter(own, PARAMETER_FACE_REGION_SEGMENTER, OWNER);
  regionLandmarkModelPath_ =
      face::segmenterLandmarkModel(pluginParameters, faceRegionSegmenterName_);
  // Adds the face segmenter to the segmenters the tagger depends on, next to the whole-image one.
  segmenterNames_.push_back(faceRegionSegmenterName_);
}

void TaggerFace::loadResources() {
  misc::NeuralNetFactory& networks = factory(OWNER);
  auto const classificationNet =
      networks.getNeuralNet(classificationNetName_, /*createIfMissing=*/true);
  auto classifierInput =
      misc::ImagePreprocessor::fromNeuralNetworkParameters(*classificationParameters_, true);
  if (hasIdentifier_) {
    auto const identificationNet =
        networks.getNeuralNet(identificationNetName_, /*createIfMissing=*/true);
    auto identifierInput = misc::ImagePreprocessor::fromNeuralNetworkParameters(
        networks.getNeuralNetworkParameters(identificationNetName_), true);
    std::shared_ptr<misc::ImagePreprocessor> prepared;
    // When both networks resize alike, the identifier gets the pass-through and the classifier's
    // own preprocessor becomes sharedResize_. The classifier also switches to the pass-through, so
    // each face is resized once.
    if (_sameResize(*classifierInput, *identifierInput))
      prepared = std::make_shared<PreparedInput>();
    identifier_ = face::DefaultFaceIdentifier::ofSingleOutput(
        identificationNet, prepared ? prepared : identifierInput,
        std::string(OWNER) + ": Expected one output name in face identifier network, got ");
    if (prepared) {
      sharedResize_ = classifierInput;
      classifierInput = prepared;
    }
  }
  classifier_ = std::make_shared<face::DefaultFaceClassifier>(classificationNet, classifierInput);
  // An empty path leaves regionAligner_ null, and faceOf then receives nullptr.
  if (!regionLandmarkModelPath_.empty()) {
    regionAligner_ = std::make_shared<face::RotationalFaceAligner>(regionLandmarkModelPath_,
                                                                   face::FaceTurn::GIVEN);
  }
}

template <typename TAnnotations>
void TaggerFace::assignAttributeTag(face::Face const& face, std::string_view key,
                                    utility::ScoreList& scores) const {
  face::FaceAttribute const* const attribute = face.attribute(key);
  if (attribute == nullptr) return;
  // An unset attribute's index is no index of any vocabulary.
  if (annotationMap_.hasId(static_cast<int>(attribute->getIndex()))) {
    // The cast picks this attribute family's enum before the index enters the score list.
    scores.emplace_back(static_cast<TAnnotations>(attribute->getIndex()), attribute->getValue());
  }
}

std::vector<LocalizedAnnotationResult> TaggerFace::annotate(
    misc::ImageWrapper& imageWrapper) const {
  std::vector<LocalizedAnnotationResult> results;
  // Drops the intermediate values and keeps the tag lists in the same order.
  for (LocalizedIntermediateAnnotationResult& entry : annotateIntermediate(imageWrapper)) {
    results.push_back(std::move(entry.annotationResult));
  }
  return results;
}

std::vector<LocalizedIntermediateAnnotationResult> TaggerFace::annotateIntermediate(
    misc::ImageWrapper& imageWrapper) const {
  // With an identification task configured, both networks must be loaded.
  if (!classifier_ || (hasIdentifier_ && !identifier_)) {
    throw std::runtime_error(std::string(OWNER) + ": loadResources() has to be called first!");
  }
  cv::Mat const photo = imageWrapper.getOriginal(misc::ColorSpace::BGR, MINIMUM_SIDE);
  auto const wholeImage = utility::singleRegion(imageWrapper, segmenterName_,
                                                std::string(OWNER) + ": No region segmented by ");
  auto const regions = imageWrapper.getImageRegions(faceRegionSegmenterName_);
  if (regions.empty()) return {};

  std::vector<face::Face> faces;
  std::vector<bool> largeEnough;
  std::vector<std::shared_ptr<segmentation::FaceImageRegion const>> faceRegions;
  faces.reserve(regions.size());
  for (auto const& region : regions) {
    // Throws for a region that is not a face region. faceRegions keeps each face region so the
    // leaveOut call below can name it.
    auto const faceRegion = face::expectFaceRegion(region, OWNER);
    faceRegions.push_back(faceRegion);
    segmentation::RegionType const type = faceRegion->getRegionType();
    if (type != segmentation::FACE_REGION_0 && type != segmentation::FACE_REGION_1) {
      throw std::runtime_error(std::string(OWNER) +
                               ": Unexpected region type from face segmenter!");
    }
    // Cut for the shared resize, the cut-out may be smaller than the face
    // is in the photo; the face's own size decides whether it is classified.
    cv::Size2f const side = faceRegion->getPixelRectangle(photo).size;
    largeEnough.push_back(side.width >= SMALLEST_CLASSIFIED_SIDE &&
                          side.height >= SMALLEST_CLASSIFIED_SIDE);
    // One face per region in region order, so faces[i], faceRegions[i], largeEnough[i] and
    // regions[i] stay aligned through both loops.
    faces.push_back(face::faceOf(*faceRegion, photo, sharedResize_.get(), regionAligner_.get()));
  }

  PhotoSummary summary;
  std::vector<utility::ScoreList> faceScores(faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i) {
    face::Face& face = faces[i];
    utility::ScoreList& scores = faceScores[i];
    // A non-frontal face gets only OTHER_FACE: no classification, no identity and nothing in the
    // summary.
    if (!face.frontal) {
      scores.emplace_back(OTHER_FACE, 1.0f);
      continue;
    }
    // A picture that came out empty (a region of no width, a framing far
    // longer than wide) has nothing to classify or identify: the face gets
    // no tags and no identity and adds nothing to the photo's scores, while
    // it still counts among the photo's faces, since its region stands.
    if (face.image.empty()) {
      face::leaveOut(imageWrapper, NAME, *faceRegions[i], misc::FaceLeftOut::EMPTY_PICTURE);
      continue;
    }
    face.resetAttributes();
    bool const classified = largeEnough[i];
    // The resize runs only when a network will read the picture; a small face with no identifier
    // skips it.
    if (sharedResize_ && (classified || hasIdentifier_)) {
      cv::Mat prepared;
      (*sharedResize_)(face.image, prepared);
      face.image = prepared;
    }
    if (classified) classifier_->classifyFace(face);
    if (hasIdentifier_) identifier_->classifyFace(face);

    scores.emplace_back(FRONTAL_FACE, 1.0f);
    assignAttributeTag<face::gender::GenderAnnotations>(face, attributes::GENDER, scores);
    assignAttributeTag<face::age::AgeAnnotations>(face, attributes::AGE, scores);
    assignAttributeTag<face::expression::eyes::EyesAnnotations>(face, attributes::EYES, scores);
    assignAttributeTag<face::expression::mouth::MouthAnnotations>(face, attributes::MOUTH, scores);
    assignAttributeTag<face::beard::BeardAnnotations>(face, attributes::BEARD, scores);
    assignAttributeTag<face::glasses::GlassesAnnotations>(face, attributes::GLASSES, scores);
    if (auto const* const eyesOpen = face.attribute(attributes::EYES_OPEN_SCORE)) {
      summary.eyesOpenScores.push_back(eyesOpen->getValue());
      if (annotationMap_.hasId(face::EYES_OPEN_SCORE_INDEX)) {
        scores.emplace_back(face::EYES_OPEN_SCORE_INDEX, eyesOpen->getValue());
      }
    }
    if (auto const* const smile = face.attribute(attributes::SMILE_SCORE)) {
      summary.smileScores.push_back(smile->getValue());
      if (annotationMap_.hasId(face::SMILE_SCORE_INDEX)) {
        scores.emplace_back(face::SMILE_SCORE_INDEX, smile->getValue());
      }
    }
    auto const* const eyes = face.attribute(attributes::EYES);
    // A frontal face without an eyes attribute also clears the flag.
    summary.allEyesClosed = summary.allEyesClosed && eyes != nullptr &&
                            eyes->getIndex() == face::expression::eyes::EYES_CLOSED;
    summary.anyFrontal = true;
    summary.mouthRawValues.push_back(_rawValue(face, attributes::MOUTH));
    summary.genderRawValues.push_back(_rawValue(face, attributes::GENDER));
  }

  std::vector<AnnotationResult> imageResults;
  std::vector<std::vector<AnnotationResult>> faceResults(faces.size());
  // The image scores and all per-face scores become tags in one call against the same vocabulary.
  utility::assignTags(_imageScores(faces, summary, annotationMap_), annotationMap_, imageResults,
                      faceScores, faceResults, false);
  _scale(imageResults);

  std::vector<LocalizedIntermediateAnnotationResult> results;
  // One entry for the photo plus one per face region.
  results.reserve(faces.size() + 1);
  int const wholeIndex = wholeImage->getGlobalIndex();
  results.emplace_back(LocalizedAnnotationResult(wholeIndex, std::move(imageResults)),
                       LocalizedIntermediateResult(wholeIndex, summary.values()));
  for (std::size_t i = 0; i < faces.size(); ++i) {
    _scale(faceResults[i]);
    // regions[i] matches faces[i] because each region produced exactly one face.
    int const index = regions[i]->getGlobalIndex();
    // The identity vector is moved out; faces is not read again.
    results.emplace_back(LocalizedAnnotationResult(index, std::move(faceResults[i])),
                         LocalizedIntermediateResult(index, std::move(faces[i].descriptor)));
  }
  return results;
}

std::shared_ptr<Tagger> createPortraitTagger() { return std::make_shared<TaggerFace>(); }

}  // namespace qor::algorithms::tagging

// Exports createPortraitTagger under the Boost.DLL alias create_plugin_object.
BOOST_DLL_ALIAS(qor::algorithms::tagging::createPortraitTagger, create_plugin_object)

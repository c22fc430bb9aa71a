/*
 * Computes a 128-value identity descriptor for each usable face region of a photo.
 * setNeuralNetFactory picks the identity network for the face-identification task, and
 * setPluginParameters refuses to run without that factory. setPluginParameters then reads the face
 * segmenter and the landmark model paths, and loadResources builds the preprocessor, identifier
 * and aligners that compute requires. compute turns each region of the segmenter into one
 * face::Face, aligning externally given faces itself and marking unusable ones non-frontal with a
 * recorded reason. It classifies the batch and returns a descriptor per frontal face with a
 * non-empty descriptor.
 */
#include "FeatureExtractorFaceIdentity.hpp"

#include <stdexcept>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/face/FaceRegions.hpp"
#include "qor/algorithms/misc/ImagePreprocessing.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/utility/PluginParameterReading.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"

namespace qor::algorithms::fe {

namespace {

constexpr char const* NAME = "FaceIdentityExtractor";
constexpr char const* OWNER = "FeatureExtractorFaceIdentity";
constexpr char const* TASK = "FACE_IDENTIFICATION";
constexpr char const* PARAMETER_FACE_REGION_SEGMENTER = "FACE_REGION_SEGMENTER";
constexpr char const* PARAMETER_LANDMARK_DETECTOR = "LANDMARK_DETECTOR";

constexpr std::int32_t DESCRIPTOR_LENGTH = 128;
// The identity network takes faces of a usable size only.
constexpr unsigned MINIMUM_SIDE = 256;

[[noreturn]] void _fail(char const* text) { throw std::runtime_error(std::string(OWNER) + text); }

}  // namespace

FeatureExtractorFaceIdentity::FeatureExtractorFaceIdentity() : FeatureExtractor(NAME, 1, 0) {
  setDescriptorLength(DESCRIPTOR_LENGTH);
  descriptorKind_ = 4;
}

FeatureExtractorFaceIdentity::~FeatureExtractorFaceIdentity() = default;

void FeatureExtractorFaceIdentity::setNeuralNetFactory(misc::NeuralNetFactory* neuralNetFactory) {
  neuralNetFactory_ = neuralNetFactory;
  identityNetName_ =
      utility::requiredFactory(neuralNetFactory, OWNER).getNeuralNetForTask(NAME, TASK);
}

void FeatureExtractorFaceIdentity::setPluginParameters(PluginParameters const& pluginParameters) {
  // Only checks that a factory was set by setNeuralNetFactory, whose chosen net name loadResources
  // uses.
  utility::requiredFactory(neuralNetFactory_, OWNER);
  auto const& own = utility::ownParameters(pluginParameters, NAME, OWNER);
  std::string segmenter =
      utility::segmenterNameParameter(own, PARAMETER_FACE_REGION_SEGMENTER, OWNER);
  landmarkModelPath_ = utility::existingFileParameter(own, PARAMETER_LANDMARK_DETECTOR, OWNER);
  // Taken from the segmenter's own parameters; when this path is empty, loadResources builds no
  // regionAligner_, and faceOf receives null.
  regionLandmarkModelPath_ = face::segmenterLandmarkModel(pluginParameters, segmenter);
  segmenterName_ = segmenter;
  segmenterNames_.push_back(std::move(segmenter));
}

void FeatureExtractorFaceIdentity::loadResources() {
  misc::NeuralNetFactory& factory = utility::requiredFactory(neuralNetFactory_, OWNER);
  auto const identityNet = factory.getNeuralNet(identityNetName_, /*createIfMissing=*/true);
  // The same preprocessor shapes each face cut-out in compute, through input_.get().
  input_ = misc::ImagePreprocessor::fromNeuralNetworkParameters(
      factory.getNeuralNetworkParameters(identityNetName_), true);
  identifier_ = face::DefaultFaceIdentifier::ofSingleOutput(
      identityNet, input_,
      std::string(OWNER) + ": Expected one output name in face classifier network, got ");
  aligner_ = std::make_shared<face::RotationalFaceAligner>(landmarkModelPath_);
  if (!regionLandmarkModelPath_.empty()) {
    regionAligner_ = std::make_shared<face::RotationalFaceAligner>(regionLandmarkModelPath_,
                                                                   face::FaceTurn::GIVEN);
  }
}

std::vector<LocalizedDescriptorResult<float>> FeatureExtractorFaceIdentity::compute(
    misc::ImageWrapper& imageWrapper) const {
  // Both are set only by loadResources, so this turns a missed set-up call into a clear error.
  if (!identifier_ || !aligner_) _fail(": loadResources() has to be called first!");
  cv::Mat const photo = imageWrapper.getOriginal(misc::ColorSpace::BGR, MINIMUM_SIDE);
  // Region geometry is relative to the photo, and these sizes scale it: a centre of (0.5, 0.5) on
  // a 1000 x 800 photo becomes (500, 400).
  auto const columns = static_cast<float>(photo.cols);
  auto const rows = static_cast<float>(photo.rows);
  auto const regions = imageWrapper.getImageRegions(segmenterName_);

  std::vector<face::Face> faces;
  // Each pass pushes exactly one face or throws, so faces[i] matches regions[i] when results are
  // read back below.
  faces.reserve(regions.size());
  for (auto const& region : regions) {
    auto const faceRegion = face::expectFaceRegion(region, OWNER);
    segmentation::RegionType const type = faceRegion->getRegionType();
    if (type == segmentation::FACE_REGION_2) {
      // A face given from outside is aligned like the segmenter's own.
      cv::RotatedRect const box(
          cv::Point2f(faceRegion->getCenter().first * columns,
                      faceRegion->getCenter().second * rows),
          cv::Size2f(faceRegion->getWidth() * columns, faceRegion->getHeight() * rows),
          faceRegion->getAngle());
      // A region over no pixel still gets a frontal face with an empty picture, so the check after
      // the branch records it as an empty picture and clears frontal.
      if (face::coversNoPixel(*faceRegion, photo)) {
        // No pixel to align, nor a picture (below).
        faces.emplace_back(faceRegion->getLocalIndex(), box, cv::Mat(), true);
      } else {
        auto const aligned = aligner_->align(photo, {box});
        if (aligned.size() != 1) _fail(": Unable to align external face!");
        if (!face::wasFitted(aligned.front())) {
          // The model fitted it far off: no face to describe, and no
          // cut-out sized by that fit.
          face::leaveOut(imageWrapper, NAME, *faceRegion, misc::FaceLeftOut::FITTED_FAR_OFF);
          faces.emplace_back(faceRegion->getLocalIndex(), box, cv::Mat(), false);
          // continue skips the empty-picture check, because this face is already non-frontal and
          // its leave-out reason is recorded.
          continue;
        }
        cv::RotatedRect const& alignedBox = std::get<0>(aligned.front());
        faces.emplace_back(faceRegion->getLocalIndex(), alignedBox,
                           face::cutOut(photo, alignedBox, input_.get()), true);
      }
    } else if (type == segmentation::FACE_REGION_0 || type == segmentation::FACE_REGION_1) {
      // Segmenter-made faces go through faceOf, with the region aligner only when the segmenter
      // named a landmark model.
      faces.push_back(face::faceOf(*faceRegion, photo, input_.get(), regionAligner_.get()));
    } else {
      _fail(": Unexpected region type from face segmenter!");
    }
    // A picture that came out empty (a region of no pixel, a framing far
    // longer than wide) has nothing to describe: the face is left out and
    // the photo keeps the others.
    face::Face& face = faces.back();
    if (face.frontal && face.image.empty()) {
      face::leaveOut(imageWrapper, NAME, *faceRegion, misc::FaceLeftOut::EMPTY_PICTURE);
      face.frontal = false;
    }
  }
  // Classified as one batch, and each face's descriptor is read from it afterwards.
  identifier_->classify(faces);

  std::vector<LocalizedDescriptorResult<float>> results;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    // Non-frontal faces and faces left without a descriptor produce no result, so there can be
    // fewer results than regions.
    if (faces[i].frontal && !faces[i].descriptor.empty()) {
      results.emplace_back(regions[i]->getGlobalIndex(), Descriptor<float>(faces[i].descriptor));
    }
  }
  return results;
}

std::vector<LocalizedDescriptorResult<float>> FeatureExtractorFaceIdentity::continueIntermediate(
    std::vector<tagging::LocalizedIntermediateResult> const& intermediateResults) const {
  // Only intermediate results of exactly 128 values become descriptors.
  return descriptorsOfLength(intermediateResults, static_cast<std::size_t>(DESCRIPTOR_LENGTH));
}

std::shared_ptr<FeatureExtractor> createFeatureExtractorFaceIdentity() {
  return std::make_shared<FeatureExtractorFaceIdentity>();
}

}  // namespace qor::algorithms::fe

BOOST_DLL_ALIAS(qor::algorithms::fe::createFeatureExtractorFaceIdentity, create_plugin_object)

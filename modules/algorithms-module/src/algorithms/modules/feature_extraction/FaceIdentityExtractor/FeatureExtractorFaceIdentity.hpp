#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qor/algorithms/face/FaceAligner.hpp"
#include "qor/algorithms/face/FaceClassifier.hpp"
#include "qor/algorithms/fe/FeatureExtractor.hpp"

namespace qor::algorithms::fe {

/// The feature-extractor plug-in "FaceIdentityExtractor", version 1.0: one
/// identity descriptor (the identity network's output, 128 floats with the
/// configured network, not normalised) per frontal face region of the face
/// segmenter, cut from the full-size photo as face::faceOf cuts it (with the
/// segmenter's landmark model, so that a close-up the segmenter brought
/// inside the photo is framed as its aligner framed it); faces given from
/// outside (region type 6) are aligned on their landmarks first. Unaligned
/// faces (type 5) get none.
///
/// Set-up in the engine's order (setNeuralNetFactory, setPluginParameters,
/// loadResources; none concurrent with anything). compute and
/// continueIntermediate are const and may run for several photos at once.
class FeatureExtractorFaceIdentity : public FeatureExtractor {
 public:
  FeatureExtractorFaceIdentity();
  ~FeatureExtractorFaceIdentity() override;

  /// Keeps the factory and the name of the network of
  /// "FACE_IDENTIFICATION" (the factory's error when there is none).
  void setNeuralNetFactory(misc::NeuralNetFactory* neuralNetFactory) override;

  /// Reads "FACE_REGION_SEGMENTER" (appended to the segmenters used) and
  /// "LANDMARK_DETECTOR" (an existing file), and the face segmenter's own
  /// "LANDMARK_DETECTOR" from its entry, when there is one (unchecked: the
  /// segmenter checks it). std::runtime_error, in this
  /// order: "FeatureExtractorFaceIdentity: setNeuralNetFactory() has to be
  /// called first!", "...: Required plugin parameters not found!", "...:
  /// Empty segmenter name in parameter FACE_REGION_SEGMENTER" (also for a
  /// missing key), "...: Required plugin parameter LANDMARK_DETECTOR could
  /// not be found!", "...: Empty filename in parameter LANDMARK_DETECTOR",
  /// "...: File does not exists <path>".
  void setPluginParameters(PluginParameters const& pluginParameters) override;

  /// Makes (or shares) the network and reads the landmark models.
  /// std::runtime_error "FeatureExtractorFaceIdentity: setNeuralNetFactory()
  /// has to be called first!"; std::invalid_argument
  /// "FeatureExtractorFaceIdentity: Expected one output name in face
  /// classifier network, got <n>"; the factory's and the landmark reader's
  /// errors.
  void loadResources() override;

  /// One result (region's global index, descriptor) per frontal or
  /// external face region, in region order, but none for a face whose
  /// picture is cut empty or, from outside, that the model fits far off:
  /// those are noted on the wrapper (ImageWrapper::leaveOutFace) and the
  /// photo keeps its other faces. AlgorithmsException 100 for a
  /// photo with a side below 256 pixels; std::runtime_error
  /// "FeatureExtractorFaceIdentity: loadResources() has to be called
  /// first!", "...: Expected face image region from face segmenter!",
  /// "...: Unexpected region type from face segmenter!", "...: Unable to
  /// align external face!"; the network's and the aligner's errors.
  std::vector<LocalizedDescriptorResult<float>> compute(
      misc::ImageWrapper& imageWrapper) const override;

  /// One result per intermediate result of exactly 128 values (a tagger
  /// that ran the same network); others are passed over.
  std::vector<LocalizedDescriptorResult<float>> continueIntermediate(
      std::vector<tagging::LocalizedIntermediateResult> const& intermediateResults) const override;

 protected:
  std::string identityNetName_;
  std::shared_ptr<face::AbstractFaceClassifier> identifier_;
  // The identity network's input preparation, which the faces are cut for.
  std::shared_ptr<misc::ImagePreprocessor> input_;
  std::string segmenterName_;
  std::string landmarkModelPath_;
  std::shared_ptr<face::AbstractFaceAligner> aligner_;
  // The face segmenter's landmark model, which reframes the faces it
  // brought inside the photo; none when its parameters name none.
  std::string regionLandmarkModelPath_;
  std::shared_ptr<face::AbstractFaceAligner> regionAligner_;
};

}  // namespace qor::algorithms::fe

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qor/algorithms/face/Face.hpp"
#include "qor/algorithms/face/FaceAligner.hpp"
#include "qor/algorithms/face/FaceClassifier.hpp"
#include "qor/algorithms/misc/ImagePreprocessing.hpp"
#include "qor/algorithms/misc/NeuralNetworkParameters.hpp"
#include "qor/algorithms/tagging/VocabularyTagger.hpp"
#include "qor/algorithms/utility/AssignTags.hpp"

namespace qor::algorithms::tagging {

/// The tagger plug-in "PortraitTagger", version 1.0, kind 3: the faces of a
/// photo by their attributes (age, gender, beard, glasses, eyes, mouth, the
/// scores of eyes open and smile, frontal or not) on the face segmenter's
/// regions, and the photo by its faces (how many, a portrait, everybody's
/// eyes closed, the mean scores). Every confidence is the score times 0.99.
/// Alongside the tags it hands on, per face, the identity network's output
/// and, for the photo, a summary of five values in the order of
/// face::CLASSIFIED_FACE_ATTRIBUTES: the mean raw mouth and gender values of
/// the frontal faces, 0.5 for the others (and for all five when no face is
/// frontal).
///
/// Set-up in the engine's order (setNeuralNetFactory, setPluginParameters,
/// loadResources; none concurrent with anything). annotate and
/// annotateIntermediate are const, keep their lists on the stack and may
/// run for several photos at once on the shared networks.
class TaggerFace : public VocabularyTagger {
 public:
  TaggerFace();
  ~TaggerFace() override;

  /// Keeps the factory, the network of "FACE_CLASSIFICATION" with a copy of
  /// its parameters and, when there is one, the network of
  /// "FACE_IDENTIFICATION"; reads the vocabulary from the classification
  /// network's label file. std::runtime_error "TaggerFace: xml annotations
  /// file does not match" when the file lacks one of the indices the
  /// tagger scores; the factory's, the parameters' and the file reader's
  /// errors.
  void setNeuralNetFactory(misc::NeuralNetFactory* neuralNetFactory) override;

  /// Reads "WHOLE_IMAGE_SEGMENTER" and "FACE_REGION_SEGMENTER" (both
  /// appended to the segmenters used), and the face segmenter's
  /// "LANDMARK_DETECTOR" from its entry, when there is one (unchecked: the
  /// segmenter checks it). std::runtime_error "TaggerFace:
  /// setNeuralNetFactory() has to be called first!", "TaggerFace: Required
  /// plugin parameters not found!", "TaggerFace: Empty segmenter name in
  /// parameter <key>".
  void setPluginParameters(PluginParameters const& pluginParameters) override;

  /// Makes (or shares) the networks and the face segmenter's landmark
  /// model. std::runtime_error "TaggerFace: setNeuralNetFactory() has to be
  /// called first!"; std::invalid_argument "TaggerFace: Expected one output
  /// name in face identifier network, got <n>"; the factory's and the
  /// landmark reader's errors.
  void loadResources() override;

  /// The annotation parts of annotateIntermediate, in the same order.
  std::vector<LocalizedAnnotationResult> annotate(misc::ImageWrapper& imageWrapper) const override;

  /// Nothing for a photo without face regions; else first the photo's entry
  /// (whole-image region: image tags, the five summary values), then one per
  /// face region in the segmenter's order (its tags, its identity vector,
  /// empty without an identifier or for a face that is not frontal). A
  /// frontal face whose picture is cut empty (face::faceOf) gets an entry
  /// without tags or identity and is noted on the wrapper
  /// (ImageWrapper::leaveOutFace); it still counts among the photo's faces.
  /// Frontal faces of at least 64 x 64 pixels are classified; every frontal
  /// face is identified when an identifier is configured.
  /// AlgorithmsException 100 for a photo with a side below 256 pixels;
  /// std::runtime_error "TaggerFace: loadResources() has to be called
  /// first!", "TaggerFace: No region segmented by <segmenter>" unless the
  /// whole-image segmenter added exactly one region, "TaggerFace: Expected
  /// face image region from face segmenter!", "TaggerFace: Unexpected region
  /// type from face segmenter!"; the classifiers' and assignTags' errors.
  std::vector<LocalizedIntermediateAnnotationResult> annotateIntermediate(
      misc::ImageWrapper& imageWrapper) const override;

 protected:
  /// Appends (index, value) of the attribute under `key` when it names a
  /// class of the vocabulary. One instantiation per annotation family.
  template <typename TAnnotations>
  void assignAttributeTag(face::Face const& face, std::string_view key,
                          utility::ScoreList& scores) const;

  std::string classificationNetName_;
  std::optional<misc::NeuralNetworkParameters> classificationParameters_;
  std::string identificationNetName_;
  std::shared_ptr<face::AbstractFaceClassifier> classifier_;
  bool hasIdentifier_ = false;
  std::shared_ptr<face::AbstractFaceClassifier> identifier_;
  /// Set when both networks take the same size and resizing: each face is
  /// then resized once for both.
  std::shared_ptr<misc::ImagePreprocessor> sharedResize_;
  std::string faceRegionSegmenterName_;
  // The face segmenter's landmark model: faces are cut as face::faceOf cuts
  // them with it, as the identity extractor cuts them, so that a close-up
  // the segmenter brought inside the photo is framed as its aligner framed
  // it. None when the segmenter's parameters name none.
  std::string regionLandmarkModelPath_;
  std::shared_ptr<face::AbstractFaceAligner> regionAligner_;
};

}  // namespace qor::algorithms::tagging

#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core/types.hpp>
#include <opencv2/features2d.hpp>

#include "KeypointSharpness.hpp"
#include "qor/algorithms/tagging/FaceOutliningTagger.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"

namespace qor::algorithms::tagging {

/// The tagger plug-in "FocusCheckTagger", version 1.0, kind 4: whether each
/// frontal face (region type 4 of the face segmenter) is in focus, as the
/// confidence of the vocabulary's node 0 on the face's region. Each face is
/// outlined by the convex hull of its landmarks; faces whose shorter side is
/// at least 120 pixels get their keypoint sharpness (0 to 1), faces of 60 to
/// 120 pixels the small-face network's verdict (0, 0.8 or 0.9), smaller
/// faces nothing. Nothing is said about the whole image.
///
/// Set-up as every plug-in (setNeuralNetFactory, setPluginParameters,
/// loadResources; none concurrent with anything); annotate is const and
/// serves several photos at once, sharing the aligner, the keypoint
/// detector and the network.
class TaggerInFocus : public FaceOutliningTagger {
 public:
  TaggerInFocus();
  ~TaggerInFocus() override;

  /// Reads "LABELS" (must define index 0: "TaggerInFocus: xml annotations
  /// file does not match"), "WHOLE_IMAGE_SEGMENTER", "FACE_REGION_SEGMENTER"
  /// and "LANDMARK_DETECTOR" (an existing file); texts begin
  /// "TaggerInFocus: ".
  void setPluginParameters(PluginParameters const& pluginParameters) override;

  /// Keeps the factory and the network of "SMALL_FACE_FOCUS_CLASSIFICATION",
  /// which must have parameters (the factory's errors).
  void setNeuralNetFactory(misc::NeuralNetFactory* neuralNetFactory) override;

  /// Makes (or shares) the network and reads the landmark model (about a
  /// second). "TaggerInFocus: setNeuralNetFactory() has to be called
  /// first!" without a factory.
  void loadResources() override;

  /// One result per analysed face: large faces first, then small ones, each
  /// group in the segmenter's order; a face without a verdict has no tags.
  /// A face that covers no pixel (face::coversNoPixel) or that the
  /// landmark model fits far off (no outline) is not analysed and is noted
  /// on the wrapper (ImageWrapper::leaveOutFace).
  /// "TaggerInFocus: loadResources() has to be called first!" before
  /// loadResources; "TaggerInFocus: Expected face image region from face
  /// segmenter!" for a frontal region that is no face; the aligner's, the
  /// network's and OpenCV's errors.
  std::vector<LocalizedAnnotationResult> annotate(misc::ImageWrapper& imageWrapper) const override;

 protected:
  /// The network part of loadResources.
  void loadNetwork();

 private:
  cv::Ptr<cv::SIFT> siftDetector_;
  std::string focusNetName_;
  std::shared_ptr<neural_net_interface::NeuralNet> focusNet_;
};

/// Each face's rectangle in pixels of `image` (FaceImageRegion::
/// getPixelRectangle); "TaggerInFocus: Expected face image region from face
/// segmenter!" for a region that is no face.
std::vector<cv::RotatedRect> faceRegionsToRotatedRects(cv::Mat const& image,
                                                       FaceRegions const& faces);

/// The convex hull of each face's landmarks (pixels of `image`, 8-bit BGR).
std::vector<std::vector<cv::Point>> computeFaceRegionHulls(
    cv::Mat const& image, FaceRegions const& faces,
    std::shared_ptr<face::AbstractFaceAligner> const& aligner);

/// One score list per face: (0, c) from the network on the face's cut-out
/// (scaled to fit 180 x 180, centred on a black 180 x 180 canvas, bilateral
/// filtered, with noise from the calling thread's generator outside the
/// moved hull, as 32-bit floats): c is 0 for a first output up to 0.3, 0.9
/// from 0.8, else 0.8. Empty for a region that is no face or a cut-out whose
/// shorter side is below 60 after scaling. "TaggerInFocus: Expected a single
/// output from neural network!", "TaggerInFocus: Expected output vector of
/// size 2 from neural network!".
std::vector<utility::ScoreList> nnAnalyzeFaceRegions(
    cv::Mat const& image, FaceRegions const& faces,
    std::vector<std::vector<cv::Point>> const& hulls,
    std::shared_ptr<neural_net_interface::NeuralNet> const& network);

/// The confidence of the small-face network's first output; NaN (no
/// judgement, no tag) for an output that is not a number.
float smallFaceConfidence(float output);

}  // namespace qor::algorithms::tagging

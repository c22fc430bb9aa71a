#pragma once

#include <memory>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/tagging/FaceOutliningTagger.hpp"

namespace qor::algorithms::tagging {

/// The tagger plug-in "BlurLevelTagger", version 1.0, kind 4, without
/// networks: how sharp a photo is, as maximum-local-variation measures (0
/// to 1) on its grey image equalised by CLAHE (clip limit 2, 8 x 8 tiles).
/// The vocabulary's indices: 0 the centre 75 % of the photo, 1 each frontal
/// face inside its landmark outline, 2 the face's eyes, 3 and 4 the means of
/// 1 and 2 over the faces that got them (0, 3 and 4 on the whole-image
/// region, 1 and 2 on the face's region).
///
/// Set-up: setPluginParameters, then loadResources (none concurrent with
/// anything); annotate is const and serves several photos at once, sharing
/// the aligner.
class TaggerSharpness : public FaceOutliningTagger {
 public:
  TaggerSharpness();
  ~TaggerSharpness() override;

  /// Reads "LABELS" (must define the indices 0 to 4: "TaggerSharpness: xml
  /// annotations file does not match"), "WHOLE_IMAGE_SEGMENTER",
  /// "FACE_REGION_SEGMENTER" and "LANDMARK_DETECTOR" (an existing file);
  /// texts begin "TaggerSharpness: ".
  void setPluginParameters(PluginParameters const& pluginParameters) override;

  /// Reads the landmark model (about a second).
  void loadResources() override;

  /// The whole-image region's result first ("TaggerSharpness: No region
  /// segmented by <segmenter>" unless the segmenter added exactly one), then
  /// one per face region in the segmenter's order. A face that is not
  /// frontal, too small (below 120 pixels) or fails to be measured keeps
  /// what was measured before the failure; a frontal face that covers no
  /// pixel (face::coversNoPixel) or that the landmark model fits far off
  /// gets nothing and is noted on the wrapper (ImageWrapper::leaveOutFace).
  /// "TaggerSharpness: Expected face image region from face segmenter!" for
  /// a region that is no face; "TaggerSharpness: loadResources() has to be
  /// called first!".
  std::vector<LocalizedAnnotationResult> annotate(misc::ImageWrapper& imageWrapper) const override;
};

/// The measure of the centre 75 % of `image` (8-bit grey), not scaled down.
double determineSharpnessForEntireImage(cv::Mat const& image);

/// An image-sized 8-bit mask, 255 inside the hull of the face's landmarks
/// shrunk to 95 % about its centre. "TaggerSharpness: Expected face image
/// region from face segmenter!", "TaggerSharpness: Unexpected number of
/// results from face alignment!", the aligner's errors.
cv::Mat determineFaceRegionMask(cv::Mat const& image,
                                std::shared_ptr<segmentation::ImageRegion const> const& region,
                                std::shared_ptr<face::AbstractFaceAligner> const& aligner);

/// The measure of the face's cut-out of `image` inside `mask`.
/// "TaggerSharpness: Face too small for analysis!" below 120 pixels,
/// "TaggerSharpness: Not able to extract face region!" for an empty cut-out.
double determineSharpnessForFaceRegion(std::shared_ptr<segmentation::FaceImageRegion const> face,
                                       cv::Mat const& image, cv::Mat const& mask);

/// The measure of the face's eyes whose cut-outs are at least 64 x 64: the
/// mean of both, or the one usable. "TaggerSharpness: No eye region found or
/// eyes too small in resolution!" when neither is.
double determineSharpnessForEyeRegion(std::shared_ptr<segmentation::FaceImageRegion const> face,
                                      cv::Mat const& image, cv::Mat const& mask);

}  // namespace qor::algorithms::tagging

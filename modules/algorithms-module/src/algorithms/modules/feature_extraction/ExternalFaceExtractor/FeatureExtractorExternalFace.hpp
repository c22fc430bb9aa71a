#pragma once

#include <string>
#include <vector>

#include "qor/algorithms/fe/FeatureExtractor.hpp"

namespace qor::algorithms::fe {

/// The feature-extractor plug-in "ExternalFaceExtractor", version 1.0. It
/// runs no network: its descriptors, one value per classified face
/// attribute (face::CLASSIFIED_FACE_ATTRIBUTES, the portrait tagger's
/// summary of a photo), come from a tagger's intermediate results or from
/// an image that carries them as its one row of bytes, byte b meaning
/// (b - 1) / 100 (so 1 is 0, 101 is 1, 0 is -0.01 and 255 is 2.54). Working
/// operations are const, keep no state and may run on several threads at
/// once.
class FeatureExtractorExternalFace : public FeatureExtractor {
 public:
  FeatureExtractorExternalFace();
  ~FeatureExtractorExternalFace() override;

  /// Reads "WHOLE_IMAGE_SEGMENTER" (required) and appends it to the names of
  /// the segmenters used. std::runtime_error "FeatureExtractorExternalFace:
  /// Required plugin parameters not found!" without an entry, ":
  /// Empty segmenter name in parameter WHOLE_IMAGE_SEGMENTER" without a name.
  void setPluginParameters(PluginParameters const& pluginParameters) override;

  /// The decoded bytes of the 1 x N image (channel 0 of a three-channel one)
  /// as the descriptor of the segmenter's single region. std::runtime_error,
  /// checked in this order: "FeatureExtractorExternalFace: No region
  /// segmented by <segmenter>" unless it added exactly one region, "Wrong Mat
  /// size. Expected 1x<N>, got <rows>x<cols>!", "Wrong Mat depth!" unless
  /// 8-bit unsigned, "Wrong number of mat channels. Expected 1 or 3, got <c>".
  std::vector<LocalizedDescriptorResult<float>> compute(
      misc::ImageWrapper& imageWrapper) const override;

  /// One result per intermediate result of exactly N values (region index
  /// and values kept); others are skipped.
  std::vector<LocalizedDescriptorResult<float>> continueIntermediate(
      std::vector<tagging::LocalizedIntermediateResult> const& intermediateResults) const override;

 private:
  std::string segmenter_;
};

}  // namespace qor::algorithms::fe

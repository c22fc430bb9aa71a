#pragma once

#include <vector>

#include "qor/algorithms/tagging/VocabularyTagger.hpp"

namespace qor::algorithms::tagging {

/// The tagger plug-in "BrightnessTagger", version 1.0. On a grey copy of the
/// photo at most 640 pixels on its longer side it measures the shares of
/// black (<= 5) and white (255) pixels left after a 3 x 3 opening, weights
/// the black share by 1 - mean / 128 and the white share by mean / 128 - 1
/// (at least 0), and scores node 0 (dark) and node 1 (bright) of its
/// vocabulary when the weighted share reaches 0.1. annotate is const and
/// serves several threads at once.
class TaggerExposure : public VocabularyTagger {
 public:
  TaggerExposure();
  ~TaggerExposure() override;

  /// Reads "LABELS" (must define indices 0 and 1) and
  /// "WHOLE_IMAGE_SEGMENTER"; std::runtime_error texts begin
  /// "TaggerExposure: ".
  void setPluginParameters(PluginParameters const& pluginParameters) override;

  /// One result for the whole-image region. AlgorithmsException 100 when the
  /// photo is too small to scale; std::runtime_error
  /// "FeatureExtractorImageProperty: No region segmented by <segmenter>"
  /// unless the segmenter added exactly one region.
  std::vector<LocalizedAnnotationResult> annotate(misc::ImageWrapper& imageWrapper) const override;
};

}  // namespace qor::algorithms::tagging

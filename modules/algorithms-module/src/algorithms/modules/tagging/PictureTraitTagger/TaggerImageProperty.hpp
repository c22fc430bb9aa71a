#pragma once

#include <vector>

#include "qor/algorithms/tagging/VocabularyTagger.hpp"

namespace qor::algorithms::tagging {

/// The tagger plug-in "PictureTraitTagger", version 1.0: global properties
/// of a photo from the hue, lightness and saturation statistics of a
/// 128 x 128 copy, scored on the vocabulary's fixed indices 0 dark, 1
/// bright, 2 low contrast, 3 high contrast, 4 strong saturation, 5 weak
/// saturation, 6 monochrome, 7 grey picture stored in colour, 8 warm
/// toning, 9 colour accent. annotate is const and serves several threads at
/// once; it never makes a full-size copy of the photo.
class TaggerImageProperty : public VocabularyTagger {
 public:
  TaggerImageProperty();
  ~TaggerImageProperty() override;

  /// Reads "LABELS" (must define indices 0 to 9) and
  /// "WHOLE_IMAGE_SEGMENTER"; std::runtime_error texts begin
  /// "TaggerImageProperty: ".
  void setPluginParameters(PluginParameters const& pluginParameters) override;

  /// One result for the whole-image region; std::runtime_error
  /// "TaggerImageProperty: No region segmented by <segmenter>" unless the
  /// segmenter added exactly one region.
  std::vector<LocalizedAnnotationResult> annotate(misc::ImageWrapper& imageWrapper) const override;

  /// True for a one-channel photo and for one whose every pixel has three
  /// equal colour values; false for other channel counts.
  bool isBlackAndWhite(misc::ImageWrapper& imageWrapper) const;
};

}  // namespace qor::algorithms::tagging

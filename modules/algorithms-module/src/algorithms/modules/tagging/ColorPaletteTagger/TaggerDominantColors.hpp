#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "qor/algorithms/tagging/VocabularyTagger.hpp"

namespace qor::algorithms::tagging {

/// The share of `hues` (degrees) that forms complementary pairs, relative to
/// `normalizer`: the hues are counted in 8 bins of 45 degrees over [0, 360)
/// (others are not counted), and each of the bins 0 to 3 pairs, in this
/// order, with the bins 3, 4 and 5 steps further on, consuming the counts it
/// matches. 0 for no hues.
float complementaryPairsScore(std::vector<float> const& hues, float normalizer);

/// The tagger plug-in "ColorPaletteTagger", version 1.1: dominant colours.
/// Every pixel of a 128 x 128 copy of the photo, quantised in HLS, is looked
/// up in the colour table of the parameter "LUT" (the tensor
/// "hls_color_lut": hue steps x lightness steps x saturation steps of
/// vocabulary index - 100); colours whose share of the pixels reaches their
/// threshold (default 0.05) are emitted, and so are the colour groups
/// (vocabulary indices 0 to 11, default threshold 0.1) whose colours'
/// shares add up to theirs; node 10000 rates complementary colours. annotate
/// is const and serves several threads at once.
class TaggerDominantColors : public VocabularyTagger {
 public:
  TaggerDominantColors();
  ~TaggerDominantColors() override;

  /// Reads "WHOLE_IMAGE_SEGMENTER", "LABELS" and "LUT", in this order; texts
  /// of std::runtime_error begin "TaggerDominantColors: ". Refuses a table
  /// without the tensor ("Could not find tensor hls_color_lut in flt!"),
  /// without matrices ("Invalid size of returned tensor from flt!") or with
  /// a value (truncated, plus 100) that is no index of the vocabulary
  /// ("Invalid index '<index>' in lookup table!").
  void setPluginParameters(PluginParameters const& pluginParameters) override;

  /// One result for the whole-image region. std::runtime_error
  /// "TaggerDominantColors: No region segmented by <segmenter>" unless the
  /// segmenter added exactly one region; AlgorithmsException 100 for a photo
  /// smaller than 128 x 128; std::out_of_range "unordered_map::at: key not
  /// found" for a colour outside the table; AnnotationMap::getNode's error
  /// when the vocabulary lacks node 10000.
  std::vector<LocalizedAnnotationResult> annotate(misc::ImageWrapper& imageWrapper) const override;

 private:
  /// What one table cell stands for, worked out at set-up.
  struct Colour {
    AnnotationNode const* node;
    float threshold;
    bool chromatic;                   // counts in the complementary rating
    std::vector<std::string> groups;  // assignable groups its share adds to
  };

  static Colour describeColour(AnnotationNode const& node, AnnotationMap const& map);

  std::uint8_t hueBins_ = 0;
  std::uint8_t lightnessBins_ = 0;
  std::uint8_t saturationBins_ = 0;
  /// Dense table: cell (h, l, s) at (h * lightnessBins + l) * saturationBins
  /// + s holds an index into colours_.
  std::vector<std::uint32_t> lookupTable_;
  std::vector<Colour> colours_;
  /// The step of every HLS byte value in each dimension (8 bits, as the
  /// table's sizes).
  std::array<std::uint8_t, 256> hueStep_{};
  std::array<std::uint8_t, 256> lightnessStep_{};
  std::array<std::uint8_t, 256> saturationStep_{};
};

}  // namespace qor::algorithms::tagging

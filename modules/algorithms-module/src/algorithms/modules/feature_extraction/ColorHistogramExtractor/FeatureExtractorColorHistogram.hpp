#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "qor/algorithms/fe/FeatureExtractor.hpp"

namespace qor::algorithms::fe {

/// The feature-extractor plug-in "ColorHistogramExtractor", version 1.0: per
/// photo a 76-bin HSV histogram of each cell of the 3 x 3 grid (of a 224 x 224
/// squashed copy), the nine joined in the order of the grid's local indices
/// and L1-normalised together, projected by the principal-component model of
/// the parameter "PCA_FILE", as the descriptor of the whole-image region.
///
/// Set-up (setPluginParameters, then loadResources) runs once; compute and
/// computeHSVHistogram are const and serve several threads at once. Every
/// failure is a std::runtime_error whose text begins
/// "FeatureExtractorColorHistogram"; OpenCV's errors pass.
class FeatureExtractorColorHistogram : public FeatureExtractor {
 public:
  /// Bins of one cell: 18 hues x 4 saturations of chromatic pixels, then 4
  /// brightnesses of grey ones.
  static constexpr int BINS = 76;
  static constexpr int CELLS = 9;

  FeatureExtractorColorHistogram();
  ~FeatureExtractorColorHistogram() override;

  /// Reads "PCA_FILE", "NINE_CELL_SEGMENTER" and "WHOLE_IMAGE_SEGMENTER" (all
  /// required, in this order) and appends the two segmenters to the names of
  /// the segmenters used.
  void setPluginParameters(PluginParameters const& pluginParameters) override;

  /// Reads the model; refused when it has no eigenvalues. Sets the
  /// descriptor length to the number of components.
  void loadResources() override;

  /// One result: the whole-image region's global index and the projected
  /// histogram. Refuses an image without exactly one whole-image region or
  /// nine grid regions with the local indices 0 to 8.
  std::vector<LocalizedDescriptorResult<float>> compute(
      misc::ImageWrapper& imageWrapper) const override;

  /// The nine joined cell histograms before projection, L1-normalised
  /// together (CELLS x BINS values); refused as compute refuses.
  std::vector<float> computeJoinedHistogram(misc::ImageWrapper& imageWrapper) const;

  /// The 76-bin histogram of an 8-bit three-channel HSV image (hue 0 to
  /// 179): a pixel with S < 26 or V < 39 is grey and counts in bin 72 +
  /// round(3 V / 255), any other in round(17 H / 179) + 18 round(3 S / 255),
  /// halves rounded away from zero.
  std::vector<float> computeHSVHistogram(cv::Mat const& hsvImage) const;

 private:
  /// computeJoinedHistogram, and the whole-image region's global index.
  std::vector<float> joinedHistogram(misc::ImageWrapper& imageWrapper, int& regionIndex) const;

  std::string pcaFile_;
  cv::PCA pca_;
  std::string gridSegmenter_;
  std::string wholeImageSegmenter_;
};

}  // namespace qor::algorithms::fe

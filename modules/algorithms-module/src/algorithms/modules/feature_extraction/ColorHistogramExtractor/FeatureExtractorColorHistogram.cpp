/*
 * Builds a colour descriptor for a whole photo. A 224 x 224 squashed BGR copy is converted to HSV,
 * and each of the nine grid cells gets a 76-bin histogram from precomputed byte-to-bin tables. The
 * nine histograms are joined in local-index order and L1-normalised together, and the 684 values
 * are projected by the PCA model read in loadResources. setPluginParameters supplies the segmenter
 * names and file path, and loadResources must have filled pca_ before compute projects with it.
 * compute and computeJoinedHistogram share joinedHistogram for everything before the projection,
 * and the result is attached to the global index of the single whole-image region.
 */
#include "FeatureExtractorColorHistogram.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>

#include <boost/dll/alias.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/fe/ConvertDescriptors.hpp"
#include "qor/algorithms/io/PcaFile.hpp"
#include "qor/algorithms/la/LinearAlgebra.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/utility/PluginParameterReading.hpp"

namespace qor::algorithms::fe {

namespace {

constexpr char const* NAME = "ColorHistogramExtractor";
constexpr char const* OWNER = "FeatureExtractorColorHistogram";
constexpr char const* PARAMETER_PCA_FILE = "PCA_FILE";
constexpr char const* PARAMETER_NINE_CELL_SEGMENTER = "NINE_CELL_SEGMENTER";
constexpr char const* PARAMETER_WHOLE_IMAGE_SEGMENTER = "WHOLE_IMAGE_SEGMENTER";
constexpr int SIDE = 224;

// Below either limit a pixel counts as grey.
constexpr int GREY_SATURATION = 26;
constexpr int GREY_VALUE = 39;
constexpr int HUES = 18;
constexpr int GREY_BINS_START = 72;

// round(numerator * value / denominator) in double precision, halves away
// from zero.
int _step(int numerator, int value, int denominator) {
  // The product is formed in int before the division; with the numerators used here (at most 17 x
  // 255) it stays small. Example: _step(3, 128, 255) is 384 / 255 = 1.506, giving 2.
  return static_cast<int>(std::lround(static_cast<double>(numerator * value) / denominator));
}

// The bin of every hue, saturation and value byte, worked out once.
struct BinTables {
  std::array<std::uint8_t, 256> hue{};         // hue index, 0 to 17
  std::array<std::uint8_t, 256> saturation{};  // 18 x saturation index
  std::array<std::uint8_t, 256> grey{};        // 72 + value index
};

BinTables const& _binTables() {
  // A function-local static is initialised by the language once, on the first call, so every
  // histogram reads the same three 256-byte tables without rebuilding them.
  static BinTables const tables = [] {
    BinTables t;
    // Example: hue byte 90 gives round(17 x 90 / 179) = round(8.55) = 9, and byte 255 gives 24,
    // which the min cuts to 17.
    for (int i = 0; i < 256; ++i) {
      // OpenCV's 8-bit hue ends at 179; anything above stays in the last step.
      t.hue[i] = static_cast<std::uint8_t>(std::min(_step(HUES - 1, i, 179), HUES - 1));
      // The saturation index 0 to 3 is pre-multiplied by 18, so a chromatic bin is just hue entry
      // plus saturation entry. s = 255 gives 54, and with hue 17 the highest chromatic bin is 71,
      // just below the grey bins 72 to 75.
      t.saturation[i] = static_cast<std::uint8_t>(HUES * _step(3, i, 255));
      t.grey[i] = static_cast<std::uint8_t>(GREY_BINS_START + _step(3, i, 255));
    }
    return t;
  }();
  return tables;
}

}  // namespace

FeatureExtractorColorHistogram::FeatureExtractorColorHistogram() : FeatureExtractor(NAME, 1, 0) {
  descriptorKind_ = 1;
}

FeatureExtractorColorHistogram::~FeatureExtractorColorHistogram() = default;

void FeatureExtractorColorHistogram::setPluginParameters(PluginParameters const& pluginParameters) {
  auto const& own = utility::ownParameters(pluginParameters, NAME, OWNER);
  pcaFile_ = utility::fileNameParameter(own, PARAMETER_PCA_FILE, OWNER);
  gridSegmenter_ = utility::segmenterNameParameter(own, PARAMETER_NINE_CELL_SEGMENTER, OWNER);
  // Pushed in this order: the grid segmenter first, then the whole-image one.
  segmenterNames_.push_back(gridSegmenter_);
  wholeImageSegmenter_ =
      utility::segmenterNameParameter(own, PARAMETER_WHOLE_IMAGE_SEGMENTER, OWNER);
  segmenterNames_.push_back(wholeImageSegmenter_);
}

void FeatureExtractorColorHistogram::loadResources() {
  cv::PCA pca = io::loadPCA(pcaFile_.c_str());
  // An eigenvalue matrix with no columns is taken as a failed load; its row count is the number of
  // components and becomes the descriptor length below.
  if (pca.eigenvalues.cols == 0) {
    throw std::runtime_error(std::string(OWNER) + ": Could not load PCA data from file " +
                             pcaFile_ + " !");
  }
  pca_ = std::move(pca);
  setDescriptorLength(pca_.eigenvalues.rows);
}

std::vector<float> FeatureExtractorColorHistogram::computeHSVHistogram(
    cv::Mat const& hsvImage) const {
  BinTables const& tables = _binTables();
  std::vector<float> histogram(BINS, 0.0f);
  for (int y = 0; y < hsvImage.rows; ++y) {
    auto const* pixel = hsvImage.ptr<cv::Vec3b>(y);
    for (int x = 0; x < hsvImage.cols; ++x) {
      int const h = pixel[x][0];
      int const s = pixel[x][1];
      int const v = pixel[x][2];
      // The grey test comes first, so a dark or washed-out pixel is binned by value alone,
      // whatever its hue. Example: H 90, S 128, V 200 is chromatic, giving 9 + 36 = bin 45; S 10,
      // V 128 is grey, giving bin 72 + round(1.506) = 74.
      int const bin = (s < GREY_SATURATION || v < GREY_VALUE)
                          ? tables.grey[v]
                          : tables.hue[h] + tables.saturation[s];
      histogram[bin] += 1.0f;
    }
  }
  return histogram;
}

std::vector<float> FeatureExtractorColorHistogram::computeJoinedHistogram(
    misc::ImageWrapper& imageWrapper) const {
  int regionIndex = 0;
  return joinedHistogram(imageWrapper, regionIndex);
}

std::vector<float> FeatureExtractorColorHistogram::joinedHistogram(misc::ImageWrapper& imageWrapper,
                                                                   int& regionIndex) const {
  // Squashed to 224 x 224 whatever the aspect ratio, with upscaling allowed, so every photo is
  // binned at the same pixel count before the cells divide it.
  cv::Mat const bgr = imageWrapper.getImage(SIDE, SIDE, misc::ResizeMethod::SQUASH,
                                            misc::ResizeSource::BEST_STORED_COPY,
                                            misc::ColorSpace::BGR, /*allowUpscale=*/true);
  // compute attaches its result to this index; singleRegion throws with the given prefix when the
  // segmenter left no single region.
  regionIndex = utility::singleRegion(imageWrapper, wholeImageSegmenter_,
                                      std::string(OWNER) + ": No region segmented by ")
                    ->getGlobalIndex();
  auto cells = imageWrapper.getImageRegions(gridSegmenter_);
  if (cells.size() != CELLS) {
    throw std::runtime_error(std::string(OWNER) + ": Invalid number of regions segmented by " +
                             gridSegmenter_);
  }
  // Sorting and then checking each position against its local index fixes the cell order. A
  // duplicate or missing index among 0 to 8 throws below instead of filling the wrong histogram
  // slot.
  std::sort(cells.begin(), cells.end(),
            [](auto const& a, auto const& b) { return a->getLocalIndex() < b->getLocalIndex(); });
  cv::Mat hsv;
  cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);

  std::vector<float> joined(CELLS * BINS, 0.0f);
  for (int i = 0; i < CELLS; ++i) {
    if (cells[i]->getLocalIndex() != i) {
      throw std::runtime_error(std::string(OWNER) + "::compute: Invalid order of regions.");
    }
    std::vector<float> const cell = computeHSVHistogram(cells[i]->getRoi(hsv));
    // Cell i fills values i x 76 to i x 76 + 75; for example, cell 4 starts at 304.
    std::copy(cell.begin(), cell.end(), joined.begin() + i * BINS);
  }
  // Normalised over all 684 values at once, not per cell.
  la::normalizeL1(joined);
  return joined;
}

std::vector<LocalizedDescriptorResult<float>> FeatureExtractorColorHistogram::compute(
    misc::ImageWrapper& imageWrapper) const {
  int regionIndex = 0;
  std::vector<float> joined = joinedHistogram(imageWrapper, regionIndex);
  cv::Mat histogram;
  // Builds one 1 x 684 CV_32F row, the shape PCA::project takes, and the projection comes back as
  // one row of component scores.
  descriptorsToMat({Descriptor<float>(std::move(joined))}, histogram);
  std::vector<Descriptor<float>> projected;
  matToDescriptors(pca_.project(histogram), projected);
  // Guards that the projection gave one descriptor with one value per component.
  if (projected.size() != 1 ||
      projected.front().values.size() != static_cast<std::size_t>(pca_.eigenvalues.rows)) {
    throw std::runtime_error(std::string(OWNER) + "::descriptor size invalid!");
  }
  return {LocalizedDescriptorResult<float>(regionIndex, std::move(projected.front()))};
}

std::shared_ptr<FeatureExtractor> createFeatureExtractorColorHistogram() {
  return std::make_shared<FeatureExtractorColorHistogram>();
}

}  // namespace qor::algorithms::fe

// Exports the factory under the symbol create_plugin_object, the name by which boost::dll imports
// it.
BOOST_DLL_ALIAS(qor::algorithms::fe::createFeatureExtractorColorHistogram, create_plugin_object)

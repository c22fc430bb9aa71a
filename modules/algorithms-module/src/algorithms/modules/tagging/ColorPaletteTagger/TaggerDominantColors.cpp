#include "TaggerDominantColors.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include <boost/dll/alias.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/io/TensorFile.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/independent/CheckedLookup.hpp"
#include "qor/independent/ClassicNumbers.hpp"

namespace qor::algorithms::tagging {

namespace {

constexpr char const* NAME = "ColorPaletteTagger";
constexpr char const* OWNER = "TaggerDominantColors";
constexpr char const* PARAMETER_LUT = "LUT";
constexpr char const* LUT_TENSOR = "hls_color_lut";
constexpr int COMPLEMENTARY_COLORS_INDEX = 10000;
constexpr int LUT_INDEX_OFFSET = 100;
constexpr int LAST_GROUP_INDEX = 11;
constexpr float DEFAULT_COLOUR_THRESHOLD = 0.05f;
constexpr float DEFAULT_GROUP_THRESHOLD = 0.1f;
constexpr int SIDE = 128;
constexpr int MAX_STEPS = 255;

std::set<std::string> const& _achromaticGroupNames() {
  static std::set<std::string> const names = {"color_group_black", "color_group_white",
                                              "color_group_gray"};
  return names;
}

// The step of every byte value v: v / (range / (steps - 1)) in single
// precision, rounded half away from zero, kept in 8 bits. With one step the
// divisor is infinite and every value falls on step 0.
std::array<std::uint8_t, 256> _steps(float range, int steps) {
  std::array<std::uint8_t, 256> table{};
  float const divisor = range / static_cast<float>(steps - 1);
  for (int v = 0; v < 256; ++v) {
    table[v] =
        static_cast<std::uint8_t>(static_cast<int>(std::round(static_cast<float>(v) / divisor)));
  }
  return table;
}

float _threshold(AnnotationNode const& node, float fallback) {
  return node.hasThreshold ? node.threshold : fallback;
}

// The matrices of the lookup tensor: one per saturation step, hue steps as
// rows and lightness steps as columns, at most 255 steps each.
std::vector<cv::Mat> _lookupMatrices(std::string const& path) {
  auto tensors = io::readTensors(path);
  auto const lut = tensors.find(LUT_TENSOR);
  if (lut == tensors.end()) {
    throw std::runtime_error(std::string(OWNER) + ": Could not find tensor " + LUT_TENSOR +
                             " in flt!");
  }
  auto const& lists = lut->second;
  if (lists.size() != 1 || lists.front().empty() || lists.front().front().empty() ||
      lists.front().front().rows > MAX_STEPS || lists.front().front().cols > MAX_STEPS ||
      lists.front().size() > MAX_STEPS) {
    throw std::runtime_error(std::string(OWNER) + ": Invalid size of returned tensor from flt!");
  }
  return lists.front();
}

// The vocabulary index of a table value: truncated toward zero, plus 100.
int _vocabularyIndex(float value, AnnotationMap const& map) {
  bool const usable = std::isfinite(value) && std::fabs(value) < 1e9f;
  int const index = usable ? static_cast<int>(value) + LUT_INDEX_OFFSET : 0;
  if (!usable || !map.hasId(index)) {
    std::string const shown =
        usable ? std::to_string(index) : independent::generalText(value + LUT_INDEX_OFFSET);
    throw std::runtime_error(std::string(OWNER) + ": Invalid index '" + shown +
                             "' in lookup table!");
  }
  return index;
}

bool _isGroup(AnnotationNode const& node) {
  return !node.unassignable && node.hasIndex && node.index <= LAST_GROUP_INDEX;
}

}  // namespace

// A colour node's threshold, whether its pixels count as chromatic (neither
// its parent nor an associated node is an achromatic group) and the groups
// its share adds to: the assignable groups it is associated with, then its
// parent when that is one.
TaggerDominantColors::Colour TaggerDominantColors::describeColour(AnnotationNode const& node,
                                                                  AnnotationMap const& map) {
  auto const& achromatic = _achromaticGroupNames();
  bool chromatic = node.parent == nullptr || achromatic.count(node.parent->name) == 0;
  std::vector<std::string> groups;
  for (std::string const& name : node.associated) {
    chromatic = chromatic && achromatic.count(name) == 0;
    if (_isGroup(map.getNode(name))) groups.push_back(name);
  }
  if (node.parent != nullptr && _isGroup(*node.parent)) groups.push_back(node.parent->name);
  return {&node, _threshold(node, DEFAULT_COLOUR_THRESHOLD), chromatic, std::move(groups)};
}

float complementaryPairsScore(std::vector<float> const& hues, float normalizer) {
  if (hues.empty()) return 0.0f;
  constexpr int BINS = 8;
  std::array<float, BINS> count{};
  for (float const hue : hues) {
    if (hue >= 0.0f && hue < 360.0f) count[static_cast<int>(hue / 45.0f)] += 1.0f;
  }
  float total = 0.0f;
  for (int i = 0; i < BINS / 2; ++i) {
    if (count[i] <= 0.0f) continue;
    for (int j = 0; j <= BINS / 2; ++j) {
      int const k = (BINS / 4 + i + j) % BINS;
      // Exactly opposite (distance 0) and one bin either side weigh 1.
      int const distance = std::abs(j - BINS / 4);
      if (count[k] <= 0.0f || distance > 1) continue;
      float const matched = std::min(count[i], count[k]);
      count[i] -= matched;
      count[k] -= matched;
      total += 2.0f * matched;
      if (count[i] <= 0.0f) break;
    }
  }
  return total / normalizer;
}

TaggerDominantColors::TaggerDominantColors() : VocabularyTagger(NAME, 1, 1) {}

TaggerDominantColors::~TaggerDominantColors() = default;

void TaggerDominantColors::setPluginParameters(PluginParameters const& pluginParameters) {
  auto const& own = utility::ownParameters(pluginParameters, NAME, OWNER);
  readSegmenterName(own, OWNER);
  // Built aside and taken over at the end: a refused table leaves the
  // tagger as it was (apart from the segmenter name).
  AnnotationMap map = loadLabels(own, OWNER, {});
  std::vector<cv::Mat> const matrices =
      _lookupMatrices(utility::existingFileParameter(own, PARAMETER_LUT, OWNER));
  std::uint8_t const hueBins = static_cast<std::uint8_t>(matrices.front().rows);
  std::uint8_t const lightnessBins = static_cast<std::uint8_t>(matrices.front().cols);
  std::uint8_t const saturationBins = static_cast<std::uint8_t>(matrices.size());

  // The table first holds vocabulary indices, h outermost, s innermost.
  std::vector<std::uint32_t> table;
  table.reserve(static_cast<std::size_t>(hueBins) * lightnessBins * saturationBins);
  for (int h = 0; h < hueBins; ++h) {
    for (int l = 0; l < lightnessBins; ++l) {
      for (int s = 0; s < saturationBins; ++s) {
        table.push_back(
            static_cast<std::uint32_t>(_vocabularyIndex(matrices[s].at<float>(h, l), map)));
      }
    }
  }
  // Each distinct index becomes one colour, in ascending order; then the
  // table holds colour numbers.
  std::map<std::uint32_t, std::uint32_t> colourOfIndex;
  for (std::uint32_t const index : table) colourOfIndex.emplace(index, 0);
  std::vector<Colour> colours;
  for (auto& [index, colour] : colourOfIndex) {
    colour = static_cast<std::uint32_t>(colours.size());
    colours.push_back(describeColour(map.getNode(static_cast<int>(index)), map));
  }
  for (std::uint32_t& entry : table) entry = colourOfIndex.at(entry);

  annotationMap_ = std::move(map);
  hueBins_ = hueBins;
  lightnessBins_ = lightnessBins;
  saturationBins_ = saturationBins;
  lookupTable_ = std::move(table);
  colours_ = std::move(colours);
  hueStep_ = _steps(180.0f, hueBins_);
  lightnessStep_ = _steps(255.0f, lightnessBins_);
  saturationStep_ = _steps(255.0f, saturationBins_);
}

std::vector<LocalizedAnnotationResult> TaggerDominantColors::annotate(
    misc::ImageWrapper& imageWrapper) const {
  auto const region = utility::singleRegion(imageWrapper, segmenterName_,
                                            std::string(OWNER) + ": No region segmented by ");
  cv::Mat const bgr = imageWrapper.getImage(SIDE, SIDE, misc::ResizeMethod::SQUASH,
                                            misc::ResizeSource::BEST_STORED_COPY,
                                            misc::ColorSpace::BGR, /*allowUpscale=*/false);
  cv::Mat hls;
  cv::cvtColor(bgr, hls, cv::COLOR_BGR2HLS);  // H 0 to 179 in steps of 2 degrees

  std::vector<int> pixelsOfColour(colours_.size(), 0);
  std::vector<float> chromaticHues;
  for (auto pixel = hls.begin<cv::Vec3b>(); pixel != hls.end<cv::Vec3b>(); ++pixel) {
    int const hue = (*pixel)[0];
    int const h = hueStep_[hue];
    int const l = lightnessStep_[(*pixel)[1]];
    int const s = saturationStep_[(*pixel)[2]];
    // A colour outside the table fails as the missing key of a hash map.
    if (h >= hueBins_ || l >= lightnessBins_ || s >= saturationBins_)
      independent::throwMissingKey();
    std::uint32_t const colour = lookupTable_[(h * lightnessBins_ + l) * saturationBins_ + s];
    if (colours_[colour].chromatic) chromaticHues.push_back(2.0f * static_cast<float>(hue));
    ++pixelsOfColour[colour];
  }

  std::vector<AnnotationResult> results;
  float const pixels = static_cast<float>(hls.total());
  float const raw = complementaryPairsScore(chromaticHues, pixels);
  float const rating = ((raw - 0.3f) * 0.5f / 0.7f + 0.5f) * 0.99f;
  AnnotationNode const& complementary = annotationMap_.getNode(COMPLEMENTARY_COLORS_INDEX);
  if (rating >= 0.5f) results.emplace_back(complementary.name, rating);

  std::map<std::string, float> groupShares;  // in bytewise order of the names
  for (std::size_t c = 0; c < colours_.size(); ++c) {
    if (pixelsOfColour[c] == 0) continue;
    Colour const& colour = colours_[c];
    float const share = static_cast<float>(pixelsOfColour[c]) / pixels;
    for (std::string const& group : colour.groups) groupShares[group] += share;
    if (share >= colour.threshold) results.emplace_back(colour.node->name, share);
  }
  for (auto const& [group, share] : groupShares) {
    if (share >= _threshold(annotationMap_.getNode(group), DEFAULT_GROUP_THRESHOLD)) {
      results.emplace_back(group, share);
    }
  }
  return {LocalizedAnnotationResult(region->getGlobalIndex(), std::move(results))};
}

std::shared_ptr<Tagger> createColorPaletteTagger() {
  return std::make_shared<TaggerDominantColors>();
}

}  // namespace qor::algorithms::tagging

BOOST_DLL_ALIAS(qor::algorithms::tagging::createColorPaletteTagger, create_plugin_object)

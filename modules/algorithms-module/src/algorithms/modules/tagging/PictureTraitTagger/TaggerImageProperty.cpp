/*
 * Tags a photo's global look on its whole-image region. annotate shrinks the photo to a 128 x 128
 * float copy. It scores colour traits from the copy's HLS statistics, or marks a grey photo
 * monochrome at once, then scores brightness and contrast from the lightness statistics. The score
 * list becomes tags through the vocabulary read in setPluginParameters. The colour traits exclude
 * each other in a fixed order: warm toning, then colour accent, then monochrome, and weak or
 * strong saturation only when none of those three was scored. The grey-stored-in-colour tag comes
 * from a separate scan of every full-size pixel.
 */
#include "TaggerImageProperty.hpp"

#include <memory>
#include <utility>

#include <boost/dll/alias.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/utility/AssignTags.hpp"
#include "qor/algorithms/utility/Scoring.hpp"

namespace qor::algorithms::tagging {

namespace {

constexpr char const* NAME = "PictureTraitTagger";
constexpr char const* OWNER = "TaggerImageProperty";
// Bounds of the confidence range given to the scoring helpers; a one-channel photo gets MONOCHROME
// at the upper bound directly.
constexpr float MIN_CONFIDENCE = 0.75f;
constexpr float MAX_CONFIDENCE = 0.99f;
// Side of the square working copy: 128 x 128 = 16384 pixels, which is also the denominator of the
// coloured share in _scoreColour.
constexpr int SIDE = 128;

// The values are the vocabulary indices that setPluginParameters requires, and they are stored as
// the first member of each ScoreList entry.
enum Trait : unsigned {
  DARK = 0,
  BRIGHT = 1,
  LOW_CONTRAST = 2,
  HIGH_CONTRAST = 3,
  STRONG_SATURATION = 4,
  WEAK_SATURATION = 5,
  MONOCHROME = 6,
  GREY_IN_COLOUR = 7,
  WARM_TONING = 8,
  COLOUR_ACCENT = 9,
};

struct Statistics {
  float mean = 0.0f;
  float deviation = 0.0f;  // population standard deviation
};

// Reads the first channel only. An empty input gives 0 and 0 without calling meanStdDev; the hue
// and saturation lists below can be empty.
Statistics _statistics(cv::InputArray values) {
  if (values.empty()) return {};
  cv::Scalar mean;
  cv::Scalar deviation;
  cv::meanStdDev(values, mean, deviation);
  return {static_cast<float>(mean[0]), static_cast<float>(deviation[0])};
}

// The photo at 128 x 128 (bilinear, aspect ratio not kept), as floats from 0
// to 1, in BGR or grey. Resized straight from the original: no full-size copy.
cv::Mat _small(cv::Mat const& original) {
  cv::Mat small;
  cv::resize(original, small, cv::Size(SIDE, SIDE), 0, 0, cv::INTER_LINEAR);
  // Alpha is dropped so a four-channel photo takes the colour branch of annotate with 3 channels;
  // a one-channel photo stays grey.
  if (small.channels() == 4) cv::cvtColor(small, small, cv::COLOR_BGRA2BGR);
  cv::Mat scaled;
  // Float input makes the HLS conversion give hue in degrees 0 to 360 and lightness and saturation
  // from 0 to 1, the scales all thresholds below use.
  small.convertTo(scaled, CV_32F, 1.0 / 255.0);
  return scaled;
}

// Brightness and contrast scores, for colour and grey photos alike.
void _scoreLightness(Statistics const& light, utility::ScoreList& scores) {
  // Grey photos pass grey-value statistics and colour photos the HLS lightness, both on a 0 to 1
  // scale, so one set of bounds serves both.
  utility::assignIndexFromBounds(light.mean, 0.1f, 0.8f, 0.0f, 1.0f, DARK, BRIGHT, scores,
                                 MIN_CONFIDENCE, MAX_CONFIDENCE);
  utility::assignIndexFromBounds(light.deviation, 0.06f, 0.4f, 0.0f, 1.0f, LOW_CONTRAST,
                                 HIGH_CONTRAST, scores, MIN_CONFIDENCE, MAX_CONFIDENCE);
}

// Linear search. The exclusions in _scoreColour depend on what was already appended, so the order
// of its checks matters.
bool _scored(utility::ScoreList const& scores, Trait trait) {
  for (auto const& entry : scores) {
    if (entry.first == trait) return true;
  }
  return false;
}

// The colour scores (indices 4 to 9) of a BGR photo, and its lightness
// statistics.
Statistics _scoreColour(cv::Mat const& bgr, bool blackAndWhite, utility::ScoreList& scores) {
  cv::Mat hls;
  cv::cvtColor(bgr, hls, cv::COLOR_BGR2HLS);  // H 0 to 360, L and S 0 to 1

  // Pixels neither nearly black nor nearly white: grey ones give their
  // saturation to `low`, coloured ones their hue and saturation.
  std::vector<float> low;
  std::vector<float> hues;
  std::vector<float> saturations;
  for (auto pixel = hls.begin<cv::Vec3f>(); pixel != hls.end<cv::Vec3f>(); ++pixel) {
    float const h = (*pixel)[0];
    float const l = (*pixel)[1];
    float const s = (*pixel)[2];
    // Pixels with lightness above 0.95 or below 0.05 enter neither list, but they still count in
    // the whole-image statistics below and in the denominator of share.
    if (l > 0.95f || l < 0.05f) continue;
    if (s < 0.2f) {
      low.push_back(s);
    } else {
      hues.push_back(h);
      saturations.push_back(s);
    }
  }
  Statistics const hueOfColoured = _statistics(hues);
  float const hueMeanSat = hueOfColoured.mean / 360.0f;
  float const hueStdSat = hueOfColoured.deviation / 360.0f;
  float const satMeanHigh = _statistics(saturations).mean;
  float const satMeanLow = _statistics(low).mean;

  cv::Scalar mean;
  cv::Scalar deviation;
  // Whole-image statistics over all 16384 pixels, near-black and near-white included. Channel 1
  // gives the lightness that is returned for _scoreLightness.
  cv::meanStdDev(hls, mean, deviation);
  float const hueMean = static_cast<float>(mean[0] / 360.0);
  float const hueStd = static_cast<float>(deviation[0] / 360.0);
  Statistics const light{static_cast<float>(mean[1]), static_cast<float>(deviation[1])};
  float const satMean = static_cast<float>(mean[2]);
  float const satStd = static_cast<float>(deviation[2]);

  float const share = static_cast<float>(hues.size()) / static_cast<float>(SIDE * SIDE);
  // More than 1 %: 0.01 x 16384 = 163.84, so at least 164 coloured pixels.
  bool const hasColour = share > 0.01f;

  // A hueMean of 0.05 to 0.15 is a mean hue of 18 to 54 degrees. When colour is present, the
  // coloured pixels must also average at most 54 degrees and spread at most 18 degrees (0.05 x
  // 360).
  if (satMean >= 0.05f && satMean <= 0.8f && satStd <= 0.3f && hueMean >= 0.05f &&
      hueMean <= 0.15f && hueStd <= 0.1f &&
      (!hasColour || (hueMeanSat <= 0.15f && hueStdSat <= 0.05f))) {
    scores.emplace_back(WARM_TONING, utility::scaleValue(1.0f - hueStd, 0.1f, 1.0f, MIN_CONFIDENCE,
                                                         MAX_CONFIDENCE));
  }
  // Needs a mostly grey photo with a coloured minority of 164 to 4915 pixels whose saturation is
  // at least 0.4 above the grey pixels'. Example: share 0.1, satMeanHigh 0.7 and satMean 0.12 give
  // 0.1 x 0.58 = 0.058 for scaleValue.
  if (!_scored(scores, WARM_TONING) && !hues.empty() && !low.empty() && satMean <= 0.15f &&
      satMeanLow <= 0.1f && satMeanHigh - satMeanLow >= 0.4f && share > 0.01f && share < 0.3f) {
    scores.emplace_back(COLOUR_ACCENT, utility::scaleValue(share * (satMeanHigh - satMean), 0.0025f,
                                                           1.0f, MIN_CONFIDENCE, MAX_CONFIDENCE));
  }
  // With colour present, nearly-grey statistics would also need
  // satMeanHigh <= 0.15, which no coloured pixel (S >= 0.2) allows: such a
  // photo is never monochrome.
  if (!_scored(scores, WARM_TONING) && !_scored(scores, COLOUR_ACCENT) && satMean <= 0.1f &&
      satStd <= 0.15f && !hasColour) {
    // Example: satMean 0.02 gives (0.1 - 0.02) / 0.1 = 0.8 before scaling, and satMean 0.1 gives
    // 0.
    scores.emplace_back(MONOCHROME, utility::scaleValue((0.1f - satMean) / 0.1f, 0.0f, 1.0f,
                                                        MIN_CONFIDENCE, MAX_CONFIDENCE));
  }
  // Added whatever else was scored, since it comes from the full-size scan and not from these
  // statistics.
  if (blackAndWhite) scores.emplace_back(GREY_IN_COLOUR, 1.0f);
  if (!_scored(scores, MONOCHROME) && !_scored(scores, WARM_TONING) &&
      !_scored(scores, COLOUR_ACCENT)) {
    // Weak saturation needs a small colourful share; strong a lower bar
    // when nearly every pixel is coloured.
    float const lowBound = share < 0.15f ? 0.15f : 0.0f;
    float const highBound = share > 0.9f ? 0.5f : 0.65f;
    utility::assignIndexFromBounds(satMean, lowBound, highBound, 0.0f, 1.0f, WEAK_SATURATION,
                                   STRONG_SATURATION, scores, MIN_CONFIDENCE, MAX_CONFIDENCE);
  }
  return light;
}

}  // namespace

TaggerImageProperty::TaggerImageProperty() : VocabularyTagger(NAME, 1, /*minorVersion=*/0) {}

TaggerImageProperty::~TaggerImageProperty() = default;

void TaggerImageProperty::setPluginParameters(PluginParameters const& pluginParameters) {
  auto const& own = utility::ownParameters(pluginParameters, NAME, OWNER);
  annotationMap_ = loadLabels(own, OWNER, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  readSegmenterName(own, OWNER);
}

bool TaggerImageProperty::isBlackAndWhite(misc::ImageWrapper& imageWrapper) const {
  cv::Mat const original = imageWrapper.getOriginal(/*minSide=*/0);
  int const channels = original.channels();
  if (channels == 1) return true;
  // Two-channel and other layouts count as not black and white.
  if (channels != 3 && channels != 4) return false;
  // Every pixel, row by row; a row is checked as a whole so the loop stays
  // free of branches.
  for (int y = 0; y < original.rows; ++y) {
    std::uint8_t const* pixel = original.ptr<std::uint8_t>(y);
    int differences = 0;
    for (int x = 0; x < original.cols; ++x, pixel += channels) {
      // The XOR is non-zero exactly where two colour values differ. In four-channel data the
      // stride steps over alpha, which is never compared.
      differences |= (pixel[0] ^ pixel[1]) | (pixel[1] ^ pixel[2]);
    }
    // Returns at the first row holding a coloured pixel, so only a fully grey photo is scanned to
    // the end.
    if (differences != 0) return false;
  }
  return true;
}

std::vector<LocalizedAnnotationResult> TaggerImageProperty::annotate(
    misc::ImageWrapper& imageWrapper) const {
  cv::Mat const original = imageWrapper.getOriginal(/*minSide=*/0);
  // Looked up before any computation, so a missing or doubled whole-image region fails early; its
  // index labels the single result.
  auto const region = utility::singleRegion(imageWrapper, segmenterName_,
                                            std::string(OWNER) + ": No region segmented by ");
  cv::Mat const small = _small(original);
  utility::ScoreList scores;
  Statistics light;
  if (small.channels() == 3) {
    light = _scoreColour(small, isBlackAndWhite(imageWrapper), scores);
  } else {
    // A grey photo skips the colour scores and the full-size scan, so it never gets
    // GREY_IN_COLOUR.
    scores.emplace_back(MONOCHROME, MAX_CONFIDENCE);
    light = _statistics(small);
  }
  _scoreLightness(light, scores);

  std::vector<AnnotationResult> results;
  utility::assignTags(scores, annotationMap_, results);
  return {LocalizedAnnotationResult(region->getGlobalIndex(), std::move(results))};
}

std::shared_ptr<Tagger> createPictureTraitTagger() {
  return std::make_shared<TaggerImageProperty>();
}

}  // namespace qor::algorithms::tagging

// Exports createPictureTraitTagger under the Boost.DLL alias create_plugin_object.
BOOST_DLL_ALIAS(qor::algorithms::tagging::createPictureTraitTagger, create_plugin_object)

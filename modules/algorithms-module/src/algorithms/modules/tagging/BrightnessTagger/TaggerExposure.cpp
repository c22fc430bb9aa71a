#include "TaggerExposure.hpp"

#include <algorithm>
#include <memory>

#include <boost/dll/alias.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/utility/AssignTags.hpp"
#include "qor/algorithms/utility/PluginParameterReading.hpp"

namespace qor::algorithms::tagging {

namespace {

constexpr char const* NAME = "BrightnessTagger";
constexpr char const* OWNER = "TaggerExposure";

constexpr unsigned WORKING_SIZE = 640;
constexpr int DARK_LEVEL = 5;  // inclusive
constexpr int BRIGHT_LEVEL = 255;
constexpr double WEIGHT_PER_GREY_LEVEL = -0.0078125;  // 1 - mean / 128
constexpr float EMISSION_THRESHOLD = 0.1f;
constexpr int DARK_INDEX = 0;
constexpr int BRIGHT_INDEX = 1;

// The pixels of the mask left after a 3 x 3 opening, which removes specks.
int _openedCount(cv::Mat& mask) {
  cv::Mat const kernel = cv::Mat::ones(3, 3, CV_8U);
  cv::morphologyEx(mask, mask, cv::MORPH_OPEN, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                   cv::morphologyDefaultBorderValue());
  return cv::countNonZero(mask);
}

}  // namespace

TaggerExposure::TaggerExposure() : VocabularyTagger(NAME, 1, /*minorVersion=*/0) {}

TaggerExposure::~TaggerExposure() = default;

void TaggerExposure::setPluginParameters(PluginParameters const& pluginParameters) {
  auto const& own = utility::ownParameters(pluginParameters, NAME, OWNER);
  annotationMap_ = loadLabels(own, OWNER, {DARK_INDEX, BRIGHT_INDEX});
  readSegmenterName(own, OWNER);
}

std::vector<LocalizedAnnotationResult> TaggerExposure::annotate(
    misc::ImageWrapper& imageWrapper) const {
  cv::Mat const grey = imageWrapper.getImageByMaxDimension(
      WORKING_SIZE, misc::ResizeMethod::SQUASH, misc::ResizeSource::BEST_STORED_COPY,
      misc::ColorSpace::GRAY, /*allowUpscale=*/true);
  auto const region = utility::singleRegion(
      imageWrapper, segmenterName_, "FeatureExtractorImageProperty: No region segmented by ");

  cv::Mat dark = grey <= DARK_LEVEL;
  cv::Mat bright = grey == BRIGHT_LEVEL;
  int const darkCount = _openedCount(dark);
  int const brightCount = _openedCount(bright);
  float const pixels = static_cast<float>(grey.total());
  double const mean = cv::mean(grey)[0];
  // The dark share counts more the darker the photo is on the whole, 1 - mean
  // / 128 (negative, so never emitted, above mid grey); the bright share by
  // the mirror of that weight, mean / 128 - 1 and at least 0, so that blown
  // whites count in a bright photo and not in a dark one.
  float const darkWeight = 1.0f + static_cast<float>(mean * WEIGHT_PER_GREY_LEVEL);
  float const brightWeight = std::max(0.0f, -darkWeight);
  float const darkShare = static_cast<float>(darkCount) / pixels * darkWeight;
  float const brightShare = static_cast<float>(brightCount) / pixels * brightWeight;

  utility::ScoreList scores;
  if (darkShare >= EMISSION_THRESHOLD) scores.emplace_back(DARK_INDEX, darkShare);
  if (brightShare >= EMISSION_THRESHOLD) scores.emplace_back(BRIGHT_INDEX, brightShare);
  std::vector<AnnotationResult> results;
  utility::assignTags(scores, annotationMap_, results);
  return {LocalizedAnnotationResult(region->getGlobalIndex(), std::move(results))};
}

std::shared_ptr<Tagger> createBrightnessTagger() { return std::make_shared<TaggerExposure>(); }

}  // namespace qor::algorithms::tagging

BOOST_DLL_ALIAS(qor::algorithms::tagging::createBrightnessTagger, create_plugin_object)

// Two recommendation taggers for the engine's tests, from one source:
// "CoreTestRegionTaggerA" (version 7.1) and, built with
// QOR_CORE_TEST_REGION_TAGGER_B, "CoreTestRegionTaggerB" (version 8.2). Their
// parameters say what they do:
//   SEGMENTERS    the segmenters whose regions they tag, separated by ","
//                 (the engine runs them first);
//   TAGS          "<name>:<confidence>" pairs separated by ",", given to every
//                 such region; none: each region is reported without tags;
//   MINIMUM_SIDE  a photo with a shorter side is refused as too small
//                 (AlgorithmsException 100);
//   REGION_INDEX  every result is reported under this global index instead.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/dll/alias.hpp>

#include "StandInParameters.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/tagging/Tagger.hpp"
#include "qor/error_handling/AlgorithmsException.hpp"

namespace {

namespace tagging = qor::algorithms::tagging;

#ifdef QOR_CORE_TEST_REGION_TAGGER_B
constexpr char kName[] = "CoreTestRegionTaggerB";
constexpr int kMajor = 8;
constexpr int kMinor = 2;
#else
constexpr char kName[] = "CoreTestRegionTaggerA";
constexpr int kMajor = 7;
constexpr int kMinor = 1;
#endif

class CoreTestRegionTagger : public tagging::Tagger {
 public:
  CoreTestRegionTagger() : Tagger(kName, kMajor, kMinor) {}

  void setPluginParameters(qor::algorithms::PluginParameters const& parameters) override {
    auto const read = [&](char const* key) {
      return qor::testing::standInParameter(parameters, getName(), key);
    };
    segmenterNames_ = qor::testing::standInSplit(read("SEGMENTERS"), ',');
    tags_ = qor::testing::standInTags(read("TAGS"));
    minimumSide_ = read("MINIMUM_SIDE").empty() ? 0 : std::stoi(read("MINIMUM_SIDE"));
    if (!read("REGION_INDEX").empty()) regionIndex_ = std::stoi(read("REGION_INDEX"));
  }

  std::vector<tagging::LocalizedAnnotationResult> annotate(
      qor::algorithms::misc::ImageWrapper& imageWrapper) const override {
    cv::Mat const photo = imageWrapper.getOriginal(/*minSide=*/0);
    if (std::min(photo.cols, photo.rows) < minimumSide_) {
      throw qor::error_handling::AlgorithmsException(
          qor::error_handling::IMAGE_TOO_SMALL_FOR_PLUGIN, std::string(kName) + ": too small");
    }
    std::vector<tagging::LocalizedAnnotationResult> results;
    for (std::string const& segmenter : segmenterNames_) {
      for (auto const& region : imageWrapper.getImageRegions(segmenter)) {
        results.emplace_back(regionIndex_.value_or(region->getGlobalIndex()), tags_);
      }
    }
    return results;
  }

  std::set<std::string> getAnnotations() const override {
    return qor::testing::standInTagNames(tags_);
  }

 private:
  std::vector<tagging::AnnotationResult> tags_;
  int minimumSide_ = 0;
  std::optional<int> regionIndex_;
};

std::shared_ptr<tagging::Tagger> _create() { return std::make_shared<CoreTestRegionTagger>(); }

}  // namespace

BOOST_DLL_ALIAS(_create, create_plugin_object)

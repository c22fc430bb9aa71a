// The proposed rejects: photos whose stored tags of the sharpness, exposure
// and face-attribute taggers cross a threshold.

#include <functional>
#include <string>
#include <tuple>
#include <unordered_set>

#include "CullingHelperTexts.hpp"
#include "EngineCall.hpp"
#include "Rejection.hpp"
#include "handlers/PluginNames.hpp"
#include "qor/lrplugin/request_handling/request_handler/CullingHelper.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler::culling_helper {

namespace api = qor::tessiv::api;

namespace {

using Tags = StoredTags;

// One rejection test: the tag name to look for, the threshold, and the comparison that decides
// whether the confidence crosses it.
struct Rule {
  std::string_view annotation;
  float threshold;
  bool (*holds)(float confidence, float threshold);
};

// _below is strict and _atLeast is inclusive, so a confidence equal to the threshold rejects only
// under _atLeast.
bool _below(float confidence, float threshold) { return confidence < threshold; }
bool _atLeast(float confidence, float threshold) { return confidence >= threshold; }

// clang-format off
constexpr Rule BLURRED        = {texts::kSharpness,     0.02F, _below};
constexpr Rule CLOSED_EYES    = {texts::kAllEyesClosed, 0.0F,  _atLeast};
constexpr Rule OVEREXPOSED    = {texts::kOverexposed,   0.1F,  _atLeast};
constexpr Rule UNDEREXPOSED   = {texts::kUnderexposed,  0.25F, _atLeast};
// clang-format on

// Tests the first tag of the rule's name; without one the rule does not hold.
bool _checkAnnotationAgainstThreshold(Tags const& tags, Rule const& rule) {
  for (auto const& [name, text, confidence] : tags) {
    if (name == rule.annotation) return rule.holds(confidence, rule.threshold);
  }
  return false;
}

}  // namespace

// Short-circuits in the order blur, closed eyes, exposure, with each test gated by its setting.
// Bad exposure rejects on either overexposed or underexposed. Empty tags, or all settings off,
// give false.
bool isRejected(StoredTags const& tags, model::CullingConfigurationRejections const& rejections) {
  return (rejections.rejectBlurred() && _checkAnnotationAgainstThreshold(tags, BLURRED)) ||
         (rejections.rejectClosedEyes() && _checkAnnotationAgainstThreshold(tags, CLOSED_EYES)) ||
         (rejections.rejectBadExposure() && (_checkAnnotationAgainstThreshold(tags, OVEREXPOSED) ||
                                             _checkAnnotationAgainstThreshold(tags, UNDEREXPOSED)));
}

std::vector<std::int32_t> rejectPhotos(std::vector<std::uint64_t> const& customIds,
                                       std::vector<std::string> const& fileUris,
                                       model::CullingConfigurationRejections const& rejections) {
  // The two lists pair up by index, so their lengths are compared before the engine is called.
  checkLengths(texts::kFileUriCount, fileUris.size(), customIds.size());
  // READ mode asks for the tags these three taggers have already stored, per file URI.
  auto const result = api::getRecommendedTags(api::GetRecommendedTagsData(
      fileUris, {}, api::RecommendedTagsMode::READ,
      {std::string(plugin_names::kBlurLevelTagger), std::string(plugin_names::kBrightnessTagger),
       std::string((std::string(plugin_names::kPortraitTagger)))}));
  auto const& tagsByUri = succeeded(result, texts::kGetRecommendedTags).recommendedTagsPerImage;

  std::vector<std::int32_t> rejected;
  std::unordered_set<std::int32_t> held;
  for (std::size_t i = 0; i < fileUris.size(); ++i) {
    auto const found = tagsByUri.find(fileUris[i]);
    // A photo with no stored tags for its URI is not rejected.
    if (found == tagsByUri.end()) continue;
    bool const reject = isRejected(found->second, rejections);
    // Truncating back to int32 undoes the sign extension of photoIdsToCustomIds. Rejected photos
    // keep the input order, each once.
    auto const photoId = static_cast<std::int32_t>(customIds[i]);
    if (reject && held.insert(photoId).second) rejected.push_back(photoId);
  }
  return rejected;
}

}  // namespace qor::lrplugin::request_handling::request_handler::culling_helper

/*
 * Links photo requests to the tessiv engine API. It turns paths into normalized file URIs, maps a
 * photo's EXIF settings into engine image properties, picks a thread limit, and turns engine
 * status results into per-photo outcomes with protocol codes. It also reads, in READ mode, which
 * taggers the engine has already stored for a photo, to decide whether the extended analysis must
 * run. It does this either for one photo or for chunks of EXTENDED_ANALYSIS_CHUNK URIs, asking
 * again photo by photo when a chunk fails. A failed or missing read yields no stored taggers,
 * which counts as not needing extended analysis.
 */
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <memory>

#include "HandlerTexts.hpp"
#include "PluginNames.hpp"
#include "ServerLog.hpp"
#include "StoredTaggers.hpp"
#include "qor/independent/Processors.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/ProtocolErrorCodes.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

std::string photoFileUri(std::string const& path) {
  std::error_code error;
  // If making the path absolute fails, the path as given is normalized instead. lexically_normal
  // removes "." and "dir/.." steps, so "/a/./b/../c.jpg" becomes "/a/c.jpg".
  std::filesystem::path const absolute = std::filesystem::absolute(path, error);
  return api::pathToFileUri(
      (error ? std::filesystem::path(path) : absolute).lexically_normal().string());
}

api::ExifOrientation engineOrientation(UninitializedPhoto const& photo) {
  std::uint8_t const orientation = photo.exifOrientation();
  // Only EXIF values 1 to 8 map directly to an engine orientation. Values such as 0 or 9, or the
  // ignore flag, give UNDEFINED.
  if (photo.ignoreExifOrientation() || orientation < 1 || orientation > 8) {
    return api::ExifOrientation::UNDEFINED;
  }
  return static_cast<api::ExifOrientation>(orientation);
}

api::ImageProperties imagePropertiesOf(UninitializedPhoto const& photo) {
  return api::ImageProperties(engineOrientation(photo), photo.convertToGrayscale());
}

std::uint32_t reducedThreadLimit(std::uint32_t hardwareThreads) {
  // Uses half of the threads other than one, capped at 6. For example, 8 gives 7/2 = 3, 12 gives
  // 11/2 = 5, 13 or more gives 6, and 1 gives 0.
  std::uint32_t const others = hardwareThreads - 1u;
  return others < 12u ? others / 2u : 6u;
}

std::uint32_t batchLimit(bool limitParallelism) {
  // The reduced limit is taken from the usable processors; without the flag the result is 0.
  return limitParallelism ? reducedThreadLimit(independent::usableProcessors()) : 0u;
}

PhotoAnalysisResult photoOutcome(int photoId, api::StatusResult const& status,
                                 std::string const& context, std::string const& function) {
  // Success is recognized by comparison with a default-constructed StatusResult's code. Partial
  // registration counts as no error: the error code is 0 and the flag is set.
  if (status.statusCode == api::StatusResult().statusCode)
    return {photoId, /*registeredPartially=*/false, /*errorCode=*/0};
  if (status.statusCode == REGISTERED_PARTIALLY)
    return {photoId, /*registeredPartially=*/true, /*errorCode=*/0};
  return {photoId, /*registeredPartially=*/false,
          common_requests::translateStatusCodeToErrorResponseCode(status, context, function)};
}

PhotoStatus photoStatusOf(int photoId, api::StatusResult const& overall,
                          std::map<unsigned long long, api::StatusResult> const& statuses,
                          std::string_view context, std::string_view function,
                          std::string_view missing) {
  // When the overall call failed, each photo gets that call's translated code and no status
  // pointer.
  if (overall.statusCode != 0) {
    return {PhotoAnalysisResult(photoId, /*registeredPartially=*/false,
                                common_requests::translateStatusCodeToErrorResponseCode(
                                    overall, context, function)),
            nullptr};
  }
  // The photo's own status is looked up under customIdOf(photoId). If it is absent, the `missing`
  // text is logged under the function name "processPhoto" and the answer is UNEXPECTED_ERROR.
  auto const own = statuses.find(customIdOf(photoId));
  if (own == statuses.end()) {
    detail::logError(context, "processPhoto", __LINE__, missing);
    return {PhotoAnalysisResult(photoId, /*registeredPartially=*/false,
                                protocol_error::UNEXPECTED_ERROR),
            nullptr};
  }
  // No outcome yet. The pointer points into `statuses` and is valid only while that map lives
  // unchanged.
  return {std::nullopt, &own->second};
}

namespace {

std::vector<std::string> const& _extendedAnalysisTaggers() {
  // Built once on first use; C++ makes this initialization thread-safe.
  static std::vector<std::string> const taggers = {
      std::string(plugin_names::kPortraitTagger), std::string(plugin_names::kFullSizeTagger),
      std::string(plugin_names::kBlurLevelTagger), std::string(plugin_names::kBrightnessTagger)};
  return taggers;
}

// The taggers stored for `fileUri` in a successful result; none when the
// photo is missing from it.
std::optional<StoredTaggers> _storedTaggersOf(api::RecommendedTagsResult const& result,
                                              std::string const& fileUri) {
  auto const byTagger = result.recommendedTags.find(fileUri);
  auto const triples = result.recommendedTagsPerImage.find(fileUri);
  // The URI must appear in both the per-tagger map and the per-image triples. If it is missing
  // from either, nothing is known for the photo.
  if (byTagger == result.recommendedTags.end() || triples == result.recommendedTagsPerImage.end()) {
    return std::nullopt;
  }
  auto const has = [&](std::string_view tagger) {
    return byTagger->second.count(std::string(tagger)) != 0;
  };
  StoredTaggers stored;
  stored.portrait = has(plugin_names::kPortraitTagger);
  stored.fullSize = has(plugin_names::kFullSizeTagger);
  stored.blurLevel = has(plugin_names::kBlurLevelTagger);
  stored.brightness = has(plugin_names::kBrightnessTagger);
  // frontalFace is set only by a kFrontalFace annotation that came from the portrait tagger.
  for (auto const& [annotation, tagger, confidence] : triples->second) {
    if (annotation == texts::kFrontalFace && tagger == plugin_names::kPortraitTagger) {
      stored.frontalFace = true;
    }
  }
  return stored;
}

// A photo with a frontal face needs the full-size face tags besides: its
// sharpness and exposure step may have failed after the face step stored
// its results, and must then run again.
bool _needsExtendedAnalysis(std::optional<StoredTaggers> const& stored) {
  if (!stored) return false;
  // For example, portrait plus frontal face without full size gives true. Having all four taggers
  // gives false. With no stored taggers the answer is false.
  bool const faceStepMissing = stored->portrait && stored->frontalFace && !stored->fullSize;
  return faceStepMissing || !stored->blurLevel || !stored->brightness;
}

}  // namespace

std::optional<StoredTaggers> readStoredTaggers(std::string const& fileUri,
                                               std::vector<std::string> const& taggers,
                                               std::string const& callerName,
                                               std::string_view function) {
  try {
    auto const result = api::getRecommendedTags(
        api::GetRecommendedTagsData({fileUri}, {}, api::RecommendedTagsMode::READ, taggers));
    // A failed status is translated, which logs it; the returned code is dropped and the answer is
    // "none stored".
    if (result->status.statusCode != 0) {
      common_requests::translateStatusCodeToErrorResponseCode(result->status, callerName,
                                                              texts::kApiGetRecommendedTags);
      return std::nullopt;
    }
    return _storedTaggersOf(*result, fileUri);
  } catch (std::exception const& error) {
    // Any exception from the engine call is logged with the file URI and also yields none.
    detail::logError(callerName.c_str(), function, __LINE__,
                     std::string(texts::kReadException) + ("\"" + fileUri + "\": ") + error.what());
    return std::nullopt;
  }
}

bool photoNeedsExtendedAnalysis(std::string const& fileUri, std::string const& callerName) {
  return _needsExtendedAnalysis(readStoredTaggers(fileUri, _extendedAnalysisTaggers(), callerName,
                                                  "photoNeedsExtendedAnalysis"));
}

std::vector<bool> photosNeedExtendedAnalysis(std::vector<std::string> const& fileUris,
                                             std::string const& callerName) {
  std::vector<bool> needs;
  needs.reserve(fileUris.size());
  // The result vector keeps one entry per URI, in the order of fileUris.
  for (std::size_t first = 0; first < fileUris.size(); first += EXTENDED_ANALYSIS_CHUNK) {
    std::size_t const end = std::min(fileUris.size(), first + EXTENDED_ANALYSIS_CHUNK);
    std::vector<std::string> const chunk(fileUris.begin() + static_cast<std::ptrdiff_t>(first),
                                         fileUris.begin() + static_cast<std::ptrdiff_t>(end));
    std::unique_ptr<api::RecommendedTagsResult> result;
    try {
      result = api::getRecommendedTags(api::GetRecommendedTagsData(
          chunk, {}, api::RecommendedTagsMode::READ, _extendedAnalysisTaggers()));
    } catch (std::exception const&) {
      // A throwing chunk call leaves no result, so each of its URIs falls through to the
      // single-photo path below.
      result.reset();
    }
    for (std::string const& fileUri : chunk) {
      // A failed chunk is asked again photo by photo, which logs as one call does.
      needs.push_back(result && result->status.statusCode == 0
                          ? _needsExtendedAnalysis(_storedTaggersOf(*result, fileUri))
                          : photoNeedsExtendedAnalysis(fileUri, callerName));
    }
  }
  return needs;
}

}  // namespace qor::lrplugin::request_handling::request_handler

/*
 * Runs extended tag analysis on a batch of photos by giving the shared multi-photo processor
 * processPhoto as its per-photo callback. For each photo, processPhoto looks up the engine's
 * registered file URI from the photo's custom id, then builds the image properties and the
 * optional crop region from the request's own file. When the stored tagger output shows a portrait
 * with a frontal face but no full-size result, the portrait and full-size taggers are recalculated
 * first, and the blur and brightness taggers run after that. Each step returns a protocol error
 * code where 0 means success, and the first nonzero code ends that photo's processing.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerExtendedAnalysis.hpp"

#include <exception>
#include <vector>

#include "HandlerTexts.hpp"
#include "PluginNames.hpp"
#include "ServerLog.hpp"
#include "StoredTaggers.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

namespace {

// The processor's client id also serves as the logging scope and as the class name passed to
// status translation.
constexpr char const* kExtendedAnalysisClass =
    RequestHandlerExtendedAnalysis::MULTIPLE_PHOTOS_PROCESSOR_CLIENT_ID;

// Computes and stores the tags of `taggers` for the registered photo
// `fileUri` from the pixels of `analysedUri`: (photoId, protocol error code).
std::pair<int, std::uint32_t> _computeTags(int photoId, std::string const& fileUri,
                                           std::string const& analysedUri,
                                           api::ImageProperties const& properties,
                                           std::shared_ptr<api::ImageRegion> const& region,
                                           api::RecommendedTagsMode mode,
                                           std::vector<std::string> const& taggers,
                                           std::string_view exceptionText) {
  // Only the registered URI is tagged, so the results are stored under it and not under the file
  // that supplies the pixels.
  api::GetRecommendedTagsData data({fileUri}, {}, mode, taggers);
  data.setMinimumPreviewSquarePixel(RequestHandlerExtendedAnalysis::MINIMUM_PREVIEW_SQUARE_PIXEL);
  // Maps the registered URI to the file whose pixels are read, so tags can be computed from a file
  // at a path other than the registered one.
  data.setFileUrisToAnalyze({{fileUri, analysedUri}});
  // Properties and region are keyed by analysedUri because they describe the file being read, not
  // the registered entry.
  data.setImageProperties(analysedUri, properties);
  // A null region means the photo had no crop info, and the whole image is analysed.
  if (region) data.setImageRegion(analysedUri, region);
  // Engine exceptions are turned into UNEXPECTED_ERROR for this photo and logged, so they do not
  // escape to the processor.
  try {
    auto const result = api::getRecommendedTags(data);
    // The returned tags are not used here; only the status decides the result code.
    if (result->status.statusCode != 0) {
      return {photoId, common_requests::translateStatusCodeToErrorResponseCode(
                           result->status, kExtendedAnalysisClass, texts::kApiGetRecommendedTags)};
    }
  } catch (std::exception const& error) {
    detail::logError(kExtendedAnalysisClass, "processPhoto", __LINE__, exceptionText,
                     "\"" + fileUri + "\" / \"" + analysedUri + "\": " + error.what());
    return {photoId, protocol_error::UNEXPECTED_ERROR};
  }
  // Code 0 tells the caller both the calculation and the storing succeeded.
  return {photoId, 0u};
}

}  // namespace

// The whole batch goes to processor_, with processPhoto as the per-photo callback that produces
// each PhotoAnalysisResult.
std::unique_ptr<BaseResponse> RequestHandlerExtendedAnalysis::handleRequest(
    ExtendedAnalysisRequest const& request) {
  return processor_->processPhotos(MULTIPLE_PHOTOS_PROCESSOR_CLIENT_ID, request, request.photos(),
                                   /*inProgressLimit=*/0, &processPhoto);
}

// Reads only the portrait and full-size taggers' stored results. If nothing is stored it returns
// false, and it returns true only for a portrait with a frontal face and no full-size result.
bool RequestHandlerExtendedAnalysis::photoNeedPortraitTaggerHighResolution(
    std::string const& fileUri) {
  std::optional<StoredTaggers> const stored = readStoredTaggers(
      fileUri,
      {std::string(plugin_names::kPortraitTagger), std::string(plugin_names::kFullSizeTagger)},
      kExtendedAnalysisClass, "photoNeedPortraitTaggerHighResolution");
  return stored && stored->portrait && stored->frontalFace && !stored->fullSize;
}

// CALCULATE_AND_STORE recomputes the portrait and full-size tags even when results are already
// stored, replacing the stale combination found by photoNeedPortraitTaggerHighResolution.
std::pair<int, std::uint32_t> RequestHandlerExtendedAnalysis::processPhotoWithPortraitTagger(
    int photoId, std::string const& fileUri, std::string const& analysedUri,
    api::ImageProperties const& properties, std::shared_ptr<api::ImageRegion> const& region) {
  return _computeTags(
      photoId, fileUri, analysedUri, properties, region,
      api::RecommendedTagsMode::CALCULATE_AND_STORE,
      {std::string(plugin_names::kPortraitTagger), std::string(plugin_names::kFullSizeTagger)},
      texts::kCalculateException);
}

// READ_OR_CALCULATE_AND_STORE reuses stored blur and brightness tags and computes them only when
// they are missing.
std::pair<int, std::uint32_t> RequestHandlerExtendedAnalysis::processPhotoWithRecommendationTaggers(
    int photoId, std::string const& fileUri, std::string const& analysedUri,
    api::ImageProperties const& properties, std::shared_ptr<api::ImageRegion> const& region) {
  return _computeTags(
      photoId, fileUri, analysedUri, properties, region,
      api::RecommendedTagsMode::READ_OR_CALCULATE_AND_STORE,
      {std::string(plugin_names::kBlurLevelTagger), std::string(plugin_names::kBrightnessTagger)},
      texts::kReadOrCalculateException);
}

PhotoAnalysisResult RequestHandlerExtendedAnalysis::processPhoto(UninitializedPhoto const& photo) {
  int const photoId = photo.customId();
  // Looks up a single custom id, so the result map holds at most this photo's URI.
  auto const uris = api::getFileUrisByIds(
      api::GetFileUrisByIdsData({customIdOf(photoId)}, /*useCustomIds=*/true));
  // A failed lookup is logged, then reported as PHOTO_NOT_REGISTERED just like an absent photo.
  if (uris->status.statusCode != 0) {
    detail::logError(kExtendedAnalysisClass, "processPhoto", __LINE__, texts::kFileUrisByIdsFailed,
                     std::to_string(photoId) + std::string(texts::kApiStatusCode) +
                         std::to_string(uris->status.statusCode) +
                         "): " + uris->status.description);
    return {photoId, /*registeredPartially=*/false, protocol_error::PHOTO_NOT_REGISTERED};
  }
  // A successful status can still lack the id, which means the photo was never registered.
  auto const registered = uris->fileUris.find(customIdOf(photoId));
  if (registered == uris->fileUris.end()) {
    return {photoId, /*registeredPartially=*/false, protocol_error::PHOTO_NOT_REGISTERED};
  }
  std::string const& fileUri = registered->second;
  // The pixels come from the file path in the request, which may differ from the registered URI.
  std::string const analysedUri = photoFileUri(photo.filePath());
  api::ImageProperties const properties = imagePropertiesOf(photo);
  std::shared_ptr<api::ImageRegion> const region =
      photo.hasCropInfo() ? common_requests::convertCropInfoToImageRegion(photo.cropInfo())
                          : nullptr;
  // The portrait step runs first; if it fails, the recommendation taggers are skipped and its code
  // is returned.
  if (photoNeedPortraitTaggerHighResolution(fileUri)) {
    auto const [id, code] =
        processPhotoWithPortraitTagger(photoId, fileUri, analysedUri, properties, region);
    if (code != 0) return {photoId, /*registeredPartially=*/false, code};
  }
  auto const [id, code] =
      processPhotoWithRecommendationTaggers(photoId, fileUri, analysedUri, properties, region);
  // The returned id is ignored, and the result reports the recommendation step's code.
  return {photoId, /*registeredPartially=*/false, code};
}

}  // namespace qor::lrplugin::request_handling::request_handler

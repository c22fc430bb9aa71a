/*
 * Finds photos similar to example photos by scene embedding or by color histogram. handleRequest
 * validates the search mode and distance limit, then dispatches on the form of the example photos:
 * numeric ids go to handleRequestCustomId, strings go to handleRequestFileUri. Both paths call
 * getSimilarImages with the whole-image segmenter, one feature type and its distance limit, and
 * share _answer to build the reply. examplesFirst turns the ranked matches into photo ids and can
 * move the first example to the front.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetSimilarPhotos.hpp"

#include <set>

#include "PluginNames.hpp"
#include "SearchHandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/independent/FileUri.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/lrplugin/request_handling/responses/PhotosResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"
#include "qor/tessiv/api/data/ApiUtils.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;
using qor::tessiv::error_handling::StatusCodes;

namespace {

// Engine codes whose failures the engine's own answer explains enough.
std::set<StatusCodes> const _quietFileUriCodes = {
    StatusCodes::IMAGE_NOT_READABLE,     StatusCodes::IMAGE_NOT_DECODABLE,
    StatusCodes::UNSUPPORTED_PIXEL_TYPE, StatusCodes::IMAGE_TOO_SMALL,
    StatusCodes::PREVIEW_TOO_SMALL,      StatusCodes::DATABASE_BUSY};
// Used by the custom id path, while the file URI path uses _quietFileUriCodes.
std::set<StatusCodes> const _quietCustomIdCodes = {StatusCodes::REGION_FEATURES_MISSING,
                                                   StatusCodes::DATABASE_BUSY};

// All given keywords must match, and nothing is excluded.
api::Keywords _allOf(std::vector<std::string> const& keywords) {
  return api::AnnotationTerm::createFromAnnotations(keywords, /*annotationsJoinedByOr=*/false, {},
                                                    /*excludedJoinedByOr=*/false);
}

// The answer of either search path from the engine's result; `function`
// names the path in the log lines, `middle` the engine call.
std::unique_ptr<BaseResponse> _answer(GetSimilarPhotosRequest const& request,
                                      api::ImagesResult const& found,
                                      std::string const& featureType, std::string_view function,
                                      std::set<StatusCodes> const& quietCodes,
                                      std::string_view middle, std::optional<int> firstExample) {
  // A fixed scope is used because this free function has no handler whose name it could ask for.
  std::string const scope = "RequestHandlerGetSimilarPhotos";
  if (found.status.statusCode != 0) {
    return loggedEngineError(request, found.status, scope, middle, texts::kApiGetSimilarImages,
                             function, quietCodes);
  }
  // A successful call with no custom ids is logged and answered as NOTHING_FOUND.
  if (found.customIds.empty()) {
    detail::logError(scope, function, __LINE__, function, texts::kFoundNoSimilarPhotos);
    return errorResponse(request, protocol_error::NOTHING_FOUND);
  }
  // The ranking comes from the result list of the requested feature type. If it is absent from a
  // non-empty result, the reply is an unexpected error.
  auto const list = found.resultLists.find(featureType);
  if (list == found.resultLists.end()) {
    detail::logError(scope, function, __LINE__, function, texts::kFeatureListMissing);
    return errorResponse(request, protocol_error::UNEXPECTED_ERROR);
  }
  return respond<PhotosResponse>(request,
                                 examplesFirst(list->second, found.customIds, firstExample));
}

}  // namespace

std::unique_ptr<BaseResponse> RequestHandlerGetSimilarPhotos::handleRequest(
    GetSimilarPhotosRequest const& request) {
  checkInitialized();
  std::string featureType;
  // searchMode 1 uses scene embeddings and 2 uses color histograms; other values are a
  // BAD_REQUEST.
  if (request.searchMode() == 1) {
    featureType = plugin_names::kSceneEmbeddingExtractor;
  } else if (request.searchMode() == 2) {
    featureType = plugin_names::kColorHistogramExtractor;
  } else {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kSearchModeUnknown,
                     std::to_string(request.searchMode()));
    return errorResponse(request, protocol_error::BAD_REQUEST);
  }
  std::optional<float> const distanceLimit = engineDistanceLimit(request.distanceLimit());
  if (!distanceLimit) return badDistanceLimitResponse(request, getName());
  // A vector of ints selects the custom id path; any other content is read as a vector of strings.
  if (auto const* ids = std::get_if<std::vector<int>>(&request.examplePhotos())) {
    return handleRequestCustomId(request, featureType, *ids, *distanceLimit);
  }
  return handleRequestFileUri(request, featureType,
                              std::get<std::vector<std::string>>(request.examplePhotos()),
                              *distanceLimit);
}

std::unique_ptr<BaseResponse> RequestHandlerGetSimilarPhotos::handleRequestFileUri(
    GetSimilarPhotosRequest const& request, std::string const& featureType,
    std::vector<std::string> const& examples, float distanceLimit) {
  std::vector<std::string> fileUris;
  for (std::string const& example : examples) {
    // Strings that are already valid URIs are used as they are; the others are converted with
    // photoFileUri.
    fileUris.push_back(qor::independent::isValidUri(example, /*checkRest=*/false)
                           ? example
                           : photoFileUri(example));
  }
  // Examples go by URI here, so the custom id slot is left empty. Custom ids are still requested
  // so the results map back to photo ids.
  auto const found = api::getSimilarImages(api::GetSimilarImagesData(
      request.limit(), /*getThumbnail=*/false, request.useBitcodes(), /*getCustomId=*/true,
      std::string(plugin_names::kWholeImageSegmenter), {}, fileUris, {}, _allOf(request.tags()),
      {featureType}, {{featureType, distanceLimit}}, customIdsOf(request.photoIds())));
  return _answer(request, *found, featureType, "handleRequestFileUri", _quietFileUriCodes,
                 texts::kSimilarExternal, std::nullopt);
}

std::unique_ptr<BaseResponse> RequestHandlerGetSimilarPhotos::handleRequestCustomId(
    GetSimilarPhotosRequest const& request, std::string const& featureType,
    std::vector<int> const& examples, float distanceLimit) {
  auto const found = api::getSimilarImages(api::GetSimilarImagesData(
      request.limit(), /*getThumbnail=*/false, request.useBitcodes(), /*getCustomId=*/true,
      std::string(plugin_names::kWholeImageSegmenter), customIdsOf(examples),
      _allOf(request.tags()), {featureType}, {{featureType, distanceLimit}},
      customIdsOf(request.photoIds())));
  // Only the first example id can be moved to the front of the answer; with no examples, no photo
  // is preferred.
  return _answer(request, *found, featureType, "handleRequestCustomId", _quietCustomIdCodes,
                 texts::kSimilarCustomId,
                 examples.empty() ? std::nullopt : std::optional<int>(examples[0]));
}

std::vector<int> examplesFirst(api::ImagesResult::Ranking const& ranking,
                               api::CustomIdsByFileUri const& customIds,
                               std::optional<int> firstExample) {
  std::vector<int> photoIds;
  bool distant = false;
  for (auto const& [fileUri, distance] : ranking) {
    auto const found = customIds.find(fileUri);
    // Ranked URIs without a custom id are dropped.
    if (found == customIds.end()) continue;
    // distant turns true at the first kept match with nonzero distance and stays true, so the
    // example moves to the front only while every earlier kept match is at distance 0.
    distant = distant || distance != 0.0;
    auto const id = static_cast<int>(found->second);
    // For example, ranking [(x,0),(c,0)] with c as the example gives [c, x]. [(x,0),(y,0.2),(c,0)]
    // leaves c last: [x, y, c].
    if (firstExample && id == *firstExample && !distant) {
      photoIds.insert(photoIds.begin(), id);
    } else {
      photoIds.push_back(id);
    }
  }
  return photoIds;
}

}  // namespace qor::lrplugin::request_handling::request_handler

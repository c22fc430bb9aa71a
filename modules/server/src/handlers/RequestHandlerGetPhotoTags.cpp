/*
 * Answers a tag request for one photo in two engine calls. First it maps the photo's custom id to
 * a file URI with getFileUrisByIds. Then it fetches that URI's annotations with getAnnotations and
 * flattens the localized tagging results into parallel keyword and confidence lists. An exception
 * from either call is logged and answered with UNEXPECTED_ERROR, while a nonzero engine status
 * goes through common_requests::createErrorResponse.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotoTags.hpp"

#include <exception>
#include <unordered_set>

#include "HandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/lrplugin/request_handling/responses/KeywordsWithConfidenceResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

std::unique_ptr<BaseResponse> RequestHandlerGetPhotoTags::handleRequest(
    GetPhotoTagsRequest const& request) {
  unsigned long long const customId = customIdOf(request.photoId());
  std::unique_ptr<api::FileUrisByIdsResult> uris;
  try {
    // The id is looked up as a custom id, so the returned map is keyed by customId, which the find
    // below relies on.
    uris = api::getFileUrisByIds(api::GetFileUrisByIdsData({customId}, /*useCustomIds=*/true));
  } catch (std::exception const& error) {
    detail::logError(
        getName().c_str(), "handleRequest", __LINE__, texts::kFileUrisException,
        std::to_string(request.photoId()) + std::string(texts::kQuoteColon) + error.what());
    return errorResponse(request, protocol_error::UNEXPECTED_ERROR);
  }
  if (uris->status.statusCode != 0) {
    return common_requests::createErrorResponse(uris->status, request, getName(),
                                                texts::kApiGetFileUrisByIds);
  }
  // An empty map means the engine knows no image for this id, so it is reported as
  // IMAGE_NOT_REGISTERED rather than as an unexpected error.
  if (uris->fileUris.empty()) {
    return common_requests::createErrorResponse(
        qor::tessiv::error_handling::IMAGE_NOT_REGISTERED, std::string(texts::kNoMatchingImage),
        request, getName(), std::string(texts::kApiGetFileUrisByIds));
  }
  // A non-empty map that lacks customId is treated as inconsistent, and its size is logged.
  auto const found = uris->fileUris.find(customId);
  if (found == uris->fileUris.end()) {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kBadFileUris,
                     std::to_string(uris->fileUris.size()));
    return errorResponse(request, protocol_error::UNEXPECTED_ERROR);
  }
  std::string const& fileUri = found->second;
  std::unique_ptr<api::AnnotationsResult> annotations;
  try {
    annotations = api::getAnnotations(api::GetAnnotationsData({fileUri}, {}));
  } catch (std::exception const& error) {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kPhotoTagsException,
                     fileUri + std::string(texts::kQuoteColon) + error.what());
    return errorResponse(request, protocol_error::UNEXPECTED_ERROR);
  }
  if (annotations->status.statusCode != 0) {
    return common_requests::createErrorResponse(annotations->status, request, getName(),
                                                texts::kApiGetAnnotations);
  }
  std::vector<std::string> keywords;
  std::vector<float> confidences;
  // A photo with no tagging entry yields empty lists and a normal reply, not an error.
  auto const photo = annotations->localizedTaggingResults.find(fileUri);
  if (photo != annotations->localizedTaggingResults.end()) {
    std::unordered_set<std::string> seen;
    for (auto const& [regionKey, triples] : photo->second) {
      for (auto const& [annotation, tagger, confidence] : triples) {
        // Only the first occurrence of each annotation in iteration order is kept, across all
        // regions and taggers. For example, 'dog' at 0.9 met before 'dog' at 0.7 gives just 'dog'
        // at 0.9. Both vectors are pushed together, so index i of keywords matches index i of
        // confidences.
        if (!seen.insert(annotation).second) continue;
        keywords.push_back(annotation);
        confidences.push_back(confidence);
      }
    }
  }
  return respond<KeywordsWithConfidenceResponse>(request, keywords, confidences);
}

}  // namespace qor::lrplugin::request_handling::request_handler

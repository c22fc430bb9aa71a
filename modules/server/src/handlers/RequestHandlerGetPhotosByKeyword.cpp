/*
 * Finds photos by keyword after checking that the handler is initialized and that the tag lists
 * are not too deep for the engine. Tags and excluded tags become one annotation term: tagMode 1
 * joins the tags by OR, and any other value joins them by AND. The optional photo id list narrows
 * the search. Count mode calls getImagesCount; otherwise getImages runs with sort options taken
 * from the request.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotosByKeyword.hpp"

#include "HandlerTexts.hpp"
#include "SearchHandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/lrplugin/request_handling/responses/CountResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

std::unique_ptr<BaseResponse> RequestHandlerGetPhotosByKeyword::handleRequest(
    GetPhotosByKeywordRequest const& request) {
  checkInitialized();
  // The depth depends on both list sizes. Above MAX_ANNOTATION_TERM_DEPTH the request is refused
  // as BAD_REQUEST, and both sizes are logged.
  if (api::AnnotationTerm::depthOfAnnotations(
          request.tags().size(), request.excludedTags().size()) > api::MAX_ANNOTATION_TERM_DEPTH) {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kTooManyKeywords,
                     std::to_string(request.tags().size()) + std::string(texts::kAnd) +
                         std::to_string(request.excludedTags().size()) +
                         std::string(texts::kExcluded));
    return errorResponse(request, protocol_error::BAD_REQUEST);
  }
  auto const keywords = api::AnnotationTerm::createFromAnnotations(
      request.tags(), request.tagMode() == 1, request.excludedTags(), /*excludedJoinedByOr=*/false);
  auto const photoIds = customIdsOf(request.photoIds());
  if (request.getCount()) {
    auto const counted = api::getImagesCount(api::GetImagesCountData(keywords, photoIds));
    if (counted->status.statusCode != 0) {
      return common_requests::createErrorResponse(counted->status, request, getName(),
                                                  texts::kApiGetImagesCount);
    }
    // The engine count is narrowed to 32 bits for the reply.
    return respond<CountResponse>(request, static_cast<std::uint32_t>(counted->count));
  }
  api::GetImagesData data(request.limit(), /*getThumbnail=*/false, /*getCustomId=*/true,
                          /*randomize=*/false, keywords, photoIds);
  // The sort flags are set on the data after construction and pass straight from the request to
  // the engine.
  data.setInvertSortOrder(request.invertSortOrder());
  data.setUseReSort(request.useReSort());
  auto const found = api::getImages(data);
  if (found->status.statusCode != 0) {
    return common_requests::createErrorResponse(found->status, request, getName(),
                                                texts::kApiGetImages);
  }
  return firstListResponse(request, *found, getName());
}

}  // namespace qor::lrplugin::request_handling::request_handler

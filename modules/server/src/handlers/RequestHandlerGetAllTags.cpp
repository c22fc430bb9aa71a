/*
 * Returns every annotation the engine knows together with its photo count as two parallel lists,
 * where keyword i pairs with count i. A failed info call becomes an error response.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetAllTags.hpp"

#include "HandlerTexts.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/responses/KeywordsResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

std::unique_ptr<BaseResponse> RequestHandlerGetAllTags::handleRequest(
    GetAllTagsRequest const& request) {
  checkInitialized();
  auto const info = api::getTessivInfo();
  if (info->status.statusCode != 0) {
    return common_requests::createErrorResponse(info->status, request, getName(),
                                                texts::kApiGetTessivInfo);
  }
  std::vector<std::string> keywords;
  std::vector<std::uint32_t> counts;
  // Both vectors are filled in the same loop, which keeps the two lists the same length and in
  // matching order.
  for (auto const& [annotation, photoCount] : info->annotationStatistics) {
    keywords.push_back(annotation);
    // Counts are narrowed to 32 bits for the response.
    counts.push_back(static_cast<std::uint32_t>(photoCount));
  }
  return respond<KeywordsResponse>(request, keywords, counts);
}

}  // namespace qor::lrplugin::request_handling::request_handler

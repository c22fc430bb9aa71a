/*
 * Filters the requested photo ids down to those that photoNeedsExtendedAnalysis accepts. It makes
 * one engine lookup per photo to find the registered file URI, and keeps the request's order.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetNeedExtendedAnalysis.hpp"

#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/lrplugin/request_handling/responses/PhotosResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

std::unique_ptr<BaseResponse> RequestHandlerGetNeedExtendedAnalysis::handleRequest(
    GetNeedExtendedAnalysisRequest const& request) {
  std::vector<int> needing;
  for (int const photoId : request.photoIds()) {
    auto const uris = api::getFileUrisByIds(
        api::GetFileUrisByIdsData({customIdOf(photoId)}, /*useCustomIds=*/true));
    // A failed lookup or an unregistered photo is skipped silently instead of failing the whole
    // request.
    if (uris->status.statusCode != 0 || uris->fileUris.empty()) continue;
    auto const registered = uris->fileUris.find(customIdOf(photoId));
    if (registered == uris->fileUris.end()) continue;
    // The check uses the registered URI and the handler's name.
    if (photoNeedsExtendedAnalysis(registered->second, getName())) needing.push_back(photoId);
  }
  return respond<PhotosResponse>(request, needing);
}

}  // namespace qor::lrplugin::request_handling::request_handler

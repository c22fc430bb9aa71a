/*
 * Lists the frontal face regions of the requested photos. getRegions returns the regions made by
 * the face region segmenter. common_requests::frontalFacesOf then picks the frontal faces of each
 * photo, and each face's center, size and angle are copied into the reply. Any exception from the
 * whole sequence is logged and answered with UNEXPECTED_ERROR.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotosFaceRegions.hpp"

#include <exception>

#include "CommonRequestsTexts.hpp"
#include "PluginNames.hpp"
#include "SearchHandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/lrplugin/request_handling/responses/PhotosFaceRegionsResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

std::unique_ptr<BaseResponse> RequestHandlerGetPhotosFaceRegions::handleRequest(
    GetPhotosFaceRegionsRequest const& request) {
  checkInitialized();
  try {
    // Regions are asked for by custom id, and only from the face region segmenter.
    auto const found =
        api::getRegions(api::GetRegionsData(customIdsOf(request.photoIds()), {},
                                            {std::string(plugin_names::kFaceRegionSegmenter)}, {}));
    if (found->status.statusCode != 0) {
      return common_requests::createErrorResponse(found->status, request, getName(),
                                                  texts::kApiGetRegions);
    }
    std::vector<PhotoFaceRegionData> faces;
    for (auto const& [customId, segmenters] : found->regionsCustomId) {
      // frontalFacesOf receives the handler name and method name for its own logging; photos
      // without frontal faces add nothing.
      for (auto const& [regionId, face] :
           common_requests::frontalFacesOf(segmenters, getName().c_str(), "handleRequest")) {
        // Custom and region ids are narrowed to 32 bits for the reply.
        faces.emplace_back(static_cast<std::uint32_t>(customId),
                           static_cast<std::uint32_t>(regionId), face->centerX, face->centerY,
                           face->width, face->height, face->angle);
      }
    }
    return respond<PhotosFaceRegionsResponse>(request, faces);
  } catch (std::exception const& error) {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kException, error.what());
    return errorResponse(request, protocol_error::UNEXPECTED_ERROR);
  }
}

}  // namespace qor::lrplugin::request_handling::request_handler

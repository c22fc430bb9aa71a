#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotosFaceRegions.hpp"

#include <exception>
#include <stdexcept>

#include "../ServerLog.hpp"
#include "SearchHandlerTexts.hpp"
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
    auto const found = api::getRegions(
        api::GetRegionsData(customIdsOf(request.photoIds()), {}, {texts::FACE_SEGMENTER}, {}));
    if (found->status.statusCode != 0) {
      return common_requests::createErrorResponse(found->status.statusCode,
                                                  found->status.description, request, getName(),
                                                  texts::API_GET_REGIONS);
    }
    std::vector<PhotoFaceRegionData> faces;
    for (auto const& [customId, segmenters] : found->regionsCustomId) {
      auto const stored = segmenters.find(texts::FACE_SEGMENTER);
      if (stored == segmenters.end()) continue;
      for (auto const& [regionId, region] : stored->second) {
        auto const* face = dynamic_cast<api::Face const*>(region.get());
        if (face == nullptr) {
          detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::NOT_A_FACE);
          throw std::runtime_error(texts::NOT_A_FACE_EXCEPTION);
        }
        if (face->faceType != api::FaceType::FACE_0) continue;
        faces.emplace_back(static_cast<std::uint32_t>(customId),
                           static_cast<std::uint32_t>(regionId), face->centerX, face->centerY,
                           face->width, face->height, face->angle);
      }
    }
    return respond<PhotosFaceRegionsResponse>(request, faces);
  } catch (std::exception const& error) {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::EXCEPTION, error.what());
    return errorResponse(request, protocol_error::UNEXPECTED_ERROR);
  }
}

}  // namespace qor::lrplugin::request_handling::request_handler

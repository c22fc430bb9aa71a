/*
 * Deregisters one photo by the custom id derived from its photo id, through the shared
 * deregistration routine and the database. It answers with the photo id, or with the routine's
 * non-zero code as an error.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerDeregisterPhoto.hpp"

#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/lrplugin/request_handling/responses/PhotoDeregisteredResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

std::unique_ptr<BaseResponse> RequestHandlerDeregisterPhoto::handleRequest(
    DeregisterPhotoRequest const& request) {
  std::uint32_t const code =
      common_requests::deregisterPhotos({customIdOf(request.photoId())}, *database_);
  if (code != 0) return errorResponse(request, code);
  return respond<PhotoDeregisteredResponse>(request, request.photoId());
}

}  // namespace qor::lrplugin::request_handling::request_handler

#include "qor/lrplugin/request_handling/request_handler/RequestHandlerDeregisterPhoto.hpp"

#include <utility>

#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/lrplugin/request_handling/responses/PhotoDeregisteredResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

RequestHandlerDeregisterPhoto::RequestHandlerDeregisterPhoto(
    std::shared_ptr<std::mutex> statusMutex, std::shared_ptr<Status> status,
    std::shared_ptr<std::mutex> requestHandlerStatusMutex,
    std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
    std::shared_ptr<database::Database> database)
    : RequestHandler(std::move(statusMutex), std::move(status),
                     std::move(requestHandlerStatusMutex), std::move(requestHandlerStatus)),
      database_(std::move(database)) {}

std::unique_ptr<BaseResponse> RequestHandlerDeregisterPhoto::handleRequest(
    DeregisterPhotoRequest const& request) {
  std::uint32_t const code =
      common_requests::deregisterPhotos({customIdOf(request.photoId())}, *database_);
  if (code != 0) return errorResponse(request, code);
  return respond<PhotoDeregisteredResponse>(request, request.photoId());
}

}  // namespace qor::lrplugin::request_handling::request_handler

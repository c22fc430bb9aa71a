#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/DatabaseRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/SortCullingClusterPhotosRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Orders the photos of one cluster through the engine's sortImages, face
// criteria first (per stored face region in people clusters, per photo
// otherwise), then the others: PhotosResponse. Reads nothing but the
// stored regions; any failure but the engine's ErrorResponse 1.
class RequestHandlerSortCullingClusterPhotos final
    : public DatabaseRequestHandler<SortCullingClusterPhotosRequest> {
 public:
  using DatabaseRequestHandler::DatabaseRequestHandler;
  using RequestHandler<SortCullingClusterPhotosRequest>::handleRequest;
  std::string getName() const override { return "RequestHandlerSortCullingClusterPhotos"; }
  std::unique_ptr<BaseResponse> handleRequest(
      SortCullingClusterPhotosRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

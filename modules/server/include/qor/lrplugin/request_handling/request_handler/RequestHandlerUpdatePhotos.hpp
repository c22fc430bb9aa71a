#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/database/Database.hpp"
#include "qor/lrplugin/request_handling/request_handler/BatchRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/UpdatePhotosRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Analyses registered photos again through the batch processor: every
// plug-in (fullUpdate, or a photo carried over with its whole-image region
// only), else the fixed content plug-ins; the region ids the engine changed
// are carried into the culling tables. Runs also before initialize().
class RequestHandlerUpdatePhotos final : public BatchRequestHandler<UpdatePhotosRequest> {
 public:
  static constexpr char MULTIPLE_PHOTOS_PROCESSOR_CLIENT_ID[] = "RequestHandlerUpdatePhotos";

  RequestHandlerUpdatePhotos(std::shared_ptr<std::mutex> statusMutex,
                             std::shared_ptr<Status> status,
                             std::shared_ptr<std::mutex> requestHandlerStatusMutex,
                             std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
                             std::shared_ptr<PhotoAnalysisStatus> const& photoAnalysisStatus,
                             std::shared_ptr<database::Database> database);

  using RequestHandler::handleRequest;
  std::string getName() const override { return MULTIPLE_PHOTOS_PROCESSOR_CLIENT_ID; }
  std::unique_ptr<BaseResponse> handleRequest(UpdatePhotosRequest const& request) override;

  // Runs on an analysis thread.
  PhotoAnalysisResult processPhoto(UninitializedPhoto const& photo, bool fullUpdate) const;

 private:
  std::shared_ptr<database::Database> database_;
};

// Whether the photo of `customId` is stored with exactly one region (carried
// over from an older database with its whole-image region only). Throws
// std::runtime_error "Error in qor::tessiv::api::getImagesWithSpecialStatus:
// status code <code>, description: <text>" when the engine fails.
bool isImageIncompleteUpdateToTessivSearch2(unsigned long long customId);

}  // namespace qor::lrplugin::request_handling::request_handler

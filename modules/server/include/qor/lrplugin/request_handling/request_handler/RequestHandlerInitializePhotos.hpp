#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qor/lrplugin/database/Database.hpp"
#include "qor/lrplugin/request_handling/request_handler/BatchRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/InitializePhotosRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Registers and analyses a batch of photos through the batch processor; each
// photo's earlier registrations (by file URI or custom id, its alias's
// included) are removed first, with their culling memberships. A file the
// batch names again under another photo id is registered under the first
// id; each later one ends with 113, as a photo registered twice at the same
// moment. The answer is the processor's; each photo's result reaches the
// PhotoAnalysisStatus store. Runs also before initialize().
class RequestHandlerInitializePhotos final : public BatchRequestHandler<InitializePhotosRequest> {
 public:
  static constexpr char MULTIPLE_PHOTOS_PROCESSOR_CLIENT_ID[] = "RequestHandlerInitializePhotos";

  RequestHandlerInitializePhotos(std::shared_ptr<std::mutex> statusMutex,
                                 std::shared_ptr<Status> status,
                                 std::shared_ptr<std::mutex> requestHandlerStatusMutex,
                                 std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
                                 std::shared_ptr<PhotoAnalysisStatus> const& photoAnalysisStatus,
                                 std::shared_ptr<database::Database> database);

  using RequestHandler::handleRequest;
  std::string getName() const override { return MULTIPLE_PHOTOS_PROCESSOR_CLIENT_ID; }
  std::unique_ptr<BaseResponse> handleRequest(InitializePhotosRequest const& request) override;

  // Runs on an analysis thread: removes earlier registrations, registers the
  // photo and reports {custom id, registered partially, protocol error code}.
  PhotoAnalysisResult processPhoto(UninitializedPhoto const& photo) const;
  // The protocol error code of removing the registrations of the photo's
  // (and its alias's) file URIs; 0 when none exists or the lookup fails.
  std::uint32_t ensureFileUriNonExistence(UninitializedPhoto const& photo) const;
  // The same for the photo's (and its alias's) custom ids.
  std::uint32_t ensureCustomIdNonExistence(UninitializedPhoto const& photo) const;

 private:
  std::shared_ptr<database::Database> database_;
};

}  // namespace qor::lrplugin::request_handling::request_handler

/*
 * Answers with the photo analysis results held in a PhotoAnalysisStatus object that this handler
 * shares through a shared pointer.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotoAnalysisResults.hpp"

#include <utility>

#include "qor/lrplugin/request_handling/responses/PhotoAnalysisResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// The mutexes and the two status objects go to the RequestHandler base; photoAnalysisStatus_
// shares ownership of the analysis status with the other holders of that pointer.
RequestHandlerGetPhotoAnalysisResults::RequestHandlerGetPhotoAnalysisResults(
    std::shared_ptr<std::mutex> statusMutex, std::shared_ptr<Status> status,
    std::shared_ptr<std::mutex> requestHandlerStatusMutex,
    std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
    std::shared_ptr<PhotoAnalysisStatus> photoAnalysisStatus)
    : RequestHandler(std::move(statusMutex), std::move(status),
                     std::move(requestHandlerStatusMutex), std::move(requestHandlerStatus)),
      photoAnalysisStatus_(std::move(photoAnalysisStatus)) {}

std::unique_ptr<BaseResponse> RequestHandlerGetPhotoAnalysisResults::handleRequest(
    GetPhotoAnalysisResultsRequest const& request) {
  // The reply holds whatever getAndDeletePhotoAnalysisResults returns.
  return respond<PhotoAnalysisResponse>(request,
                                        photoAnalysisStatus_->getAndDeletePhotoAnalysisResults());
}

}  // namespace qor::lrplugin::request_handling::request_handler

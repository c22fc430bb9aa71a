/*
 * Answers a count request with the sum of the processor's photo count and the number of stored
 * photo analysis results.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetProcessingCount.hpp"

#include <utility>

#include "qor/lrplugin/request_handling/responses/CountResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// photoAnalysisStatus is copied into the base class before it is moved into the member, since base
// initialization runs first. Both therefore hold the same shared object.
RequestHandlerGetProcessingCount::RequestHandlerGetProcessingCount(
    std::shared_ptr<std::mutex> statusMutex, std::shared_ptr<Status> status,
    std::shared_ptr<std::mutex> requestHandlerStatusMutex,
    std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
    std::shared_ptr<PhotoAnalysisStatus> photoAnalysisStatus)
    : BatchRequestHandler(std::move(statusMutex), std::move(status),
                          std::move(requestHandlerStatusMutex), std::move(requestHandlerStatus),
                          photoAnalysisStatus),
      photoAnalysisStatus_(std::move(photoAnalysisStatus)) {}

std::unique_ptr<BaseResponse> RequestHandlerGetProcessingCount::handleRequest(
    GetProcessingCountRequest const& request) {
  // For example, a processor count of 3 and 2 analysis results give 5.
  return respond<CountResponse>(
      request, processor_->getPhotoCount() + photoAnalysisStatus_->getPhotoAnalysisResultsCount());
}

}  // namespace qor::lrplugin::request_handling::request_handler

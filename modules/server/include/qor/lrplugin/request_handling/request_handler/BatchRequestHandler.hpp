#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "qor/lrplugin/request_handling/MultiplePhotosProcessor.hpp"
#include "qor/lrplugin/request_handling/PhotoAnalysisStatus.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// The base of the handlers that hand their photos to the process-wide batch
// processor (obtained at construction with the shared records and
// `photoAnalysisStatus`) under their client id, the class name, and answer
// with its immediate response. cancelRequest stops the running batch only
// when it was submitted under this client id; it touches nothing but the
// processor, so another worker's thread may call it.
template <class TRequest>
class BatchRequestHandler : public RequestHandler<TRequest> {
 public:
  BatchRequestHandler(std::shared_ptr<std::mutex> statusMutex, std::shared_ptr<Status> status,
                      std::shared_ptr<std::mutex> requestHandlerStatusMutex,
                      std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
                      std::shared_ptr<PhotoAnalysisStatus> const& photoAnalysisStatus)
      : RequestHandler<TRequest>(statusMutex, status, requestHandlerStatusMutex,
                                 requestHandlerStatus),
        processor_(MultiplePhotosProcessor::getInstance(
            std::move(statusMutex), std::move(status), std::move(requestHandlerStatusMutex),
            std::move(requestHandlerStatus), photoAnalysisStatus)) {}

  void cancelRequest() override { processor_->cancelRequest(this->getName()); }

 protected:
  std::shared_ptr<MultiplePhotosProcessor> processor_;
};

}  // namespace qor::lrplugin::request_handling::request_handler

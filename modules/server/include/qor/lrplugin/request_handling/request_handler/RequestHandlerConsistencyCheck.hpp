#pragma once

#include <functional>
#include <memory>
#include <string>

#include "qor/lrplugin/database/Database.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/ConsistencyCheckRequest.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Deregisters, one at a time, every engine photo whose id the client does
// not list: FlagResponse true when it deregistered or was stopped while
// deregistering, false when there was nothing to do or it was stopped
// before. A new photo batch (the abort flag) or a stopping server (the
// status word) stops it between two removals; the abort flag is cleared
// when a check starts. The shared state goes READING, CORRECTING while it
// deregisters, and FINISHED whichever way the check ends, an exception
// included. Refuses to run before initialize().
class RequestHandlerConsistencyCheck final : public RequestHandler<ConsistencyCheckRequest> {
 public:
  // How the engine's photo list is read: the engine API by default; tests
  // use it to start a batch while the list is being read.
  using ReadEnginePhotos = std::function<std::unique_ptr<qor::tessiv::api::ImagesResult>(
      qor::tessiv::api::GetImagesData const&)>;

  RequestHandlerConsistencyCheck(std::shared_ptr<std::mutex> statusMutex,
                                 std::shared_ptr<Status> status,
                                 std::shared_ptr<std::mutex> requestHandlerStatusMutex,
                                 std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
                                 std::shared_ptr<database::Database> database,
                                 ReadEnginePhotos readEnginePhotos = qor::tessiv::api::getImages);

  using RequestHandler::handleRequest;
  std::string getName() const override { return "RequestHandlerConsistencyCheck"; }
  std::unique_ptr<BaseResponse> handleRequest(ConsistencyCheckRequest const& request) override;

 private:
  void setState(RequestHandlerStatus::ConsistencyCheckState state);
  bool aborted() const;
  bool stopping() const;

  std::shared_ptr<database::Database> database_;
  ReadEnginePhotos readEnginePhotos_;
};

}  // namespace qor::lrplugin::request_handling::request_handler

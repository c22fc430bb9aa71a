#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/DatabaseRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/StartCullingRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Forms a new culling project: the groupings the configuration switches on
// (visual similarity, people, content, capture date, sequence), the
// "Rejected" and "Selected" clusters, all stored in one transaction last:
// CullingClustersResponse. Waits, polling every 100 ms, while a culling
// consistency check runs. Nothing is stored on any failure.
class RequestHandlerStartCulling final : public DatabaseRequestHandler<StartCullingRequest> {
 public:
  using DatabaseRequestHandler::DatabaseRequestHandler;
  using RequestHandler<StartCullingRequest>::handleRequest;
  std::string getName() const override { return "RequestHandlerStartCulling"; }
  std::unique_ptr<BaseResponse> handleRequest(StartCullingRequest const& request) override;

 private:
  // Whether a culling consistency check runs (read under the handler-status
  // mutex).
  bool checkRunning() const;
  // Steps from grouping to storing; throws on failure, nothing stored then.
  std::unique_ptr<BaseResponse> formProject(StartCullingRequest const& request);
};

}  // namespace qor::lrplugin::request_handling::request_handler

#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/CancelAsyncTaskRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Asks the engine to stop a task; the task stays until its result is
// fetched. Refuses to run before initialize().
class RequestHandlerCancelAsyncTask final : public RequestHandler<CancelAsyncTaskRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerCancelAsyncTask"; }
  std::unique_ptr<BaseResponse> handleRequest(CancelAsyncTaskRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

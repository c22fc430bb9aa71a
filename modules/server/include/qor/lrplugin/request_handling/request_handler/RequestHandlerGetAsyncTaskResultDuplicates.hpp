#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetAsyncTaskResultDuplicatesRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Fetches, once, the groups of a finished duplicate task (kind 1 search or
// refinement, kind 2 filtering) with the photos that failed. A kind of
// another value raises std::runtime_error without an engine call. Refuses to
// run before initialize().
class RequestHandlerGetAsyncTaskResultDuplicates final
    : public RequestHandler<GetAsyncTaskResultDuplicatesRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerGetAsyncTaskResultDuplicates"; }
  std::unique_ptr<BaseResponse> handleRequest(
      GetAsyncTaskResultDuplicatesRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

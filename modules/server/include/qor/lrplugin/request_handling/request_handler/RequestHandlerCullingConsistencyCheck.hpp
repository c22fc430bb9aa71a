#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/DatabaseRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/CullingConsistencyCheckRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Deletes every stored culling project the request does not name (exact
// names), each in its own transaction, stopping at the first failure:
// FlagResponse true when projects were deleted, false when none had to be.
// Holds cullingConsistencyCheckRunning (under the handler-status mutex) from
// its start until it answers, on every way out; a start of culling waits
// for it meanwhile.
class RequestHandlerCullingConsistencyCheck final
    : public DatabaseRequestHandler<CullingConsistencyCheckRequest> {
 public:
  using DatabaseRequestHandler::DatabaseRequestHandler;
  using RequestHandler<CullingConsistencyCheckRequest>::handleRequest;
  std::string getName() const override { return "RequestHandlerCullingConsistencyCheck"; }
  std::unique_ptr<BaseResponse> handleRequest(
      CullingConsistencyCheckRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

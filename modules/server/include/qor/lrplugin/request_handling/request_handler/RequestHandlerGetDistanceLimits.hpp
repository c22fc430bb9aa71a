#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetDistanceLimitsRequest.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseRecords.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Answers the engine's raw distance limits of the four similarity searches at
// the three wire levels (18 entries); a failed lookup leaves 0.0. Refuses to
// run before initialize().
class RequestHandlerGetDistanceLimits final : public RequestHandler<GetDistanceLimitsRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerGetDistanceLimits"; }
  std::unique_ptr<BaseResponse> handleRequest(GetDistanceLimitsRequest const& request) override;
};

// The 18 entries of the answer in wire order, each limit -1.0: features 1 to 4,
// levels 1 to 3, without codes and then (features 1 and 2 only) with codes.
std::vector<DistanceLimitEntry> distanceLimitEntries();

}  // namespace qor::lrplugin::request_handling::request_handler

#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/DatabaseRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/AdjustCullingRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Regroups a stored project for the groupings whose settings changed and
// stores the new clusters of those types with the new configuration in one
// transaction: AdjustedCullingClustersResponse (the regrouped types and
// their clusters; two empty lists and nothing stored when no grouping
// changed). ErrorResponse 124 for an unknown project; on any failure the
// stored project stays as it was.
class RequestHandlerAdjustCulling final : public DatabaseRequestHandler<AdjustCullingRequest> {
 public:
  using DatabaseRequestHandler::DatabaseRequestHandler;
  using RequestHandler<AdjustCullingRequest>::handleRequest;
  std::string getName() const override { return "RequestHandlerAdjustCulling"; }
  std::unique_ptr<BaseResponse> handleRequest(AdjustCullingRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

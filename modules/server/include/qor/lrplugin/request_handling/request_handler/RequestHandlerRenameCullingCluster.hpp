#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/DatabaseRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/RenameCullingClusterRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Renames one cluster of a project (by subcollection type and exact current
// name) and marks it renamed by the user: OkayResponse whether or not a
// cluster matched. Any failure gives ErrorResponse 1 and is logged with its
// reason, a new name that another cluster of that subcollection has among
// them. A refusal or failure changes nothing. Renames run one at a time.
class RequestHandlerRenameCullingCluster final
    : public DatabaseRequestHandler<RenameCullingClusterRequest> {
 public:
  using DatabaseRequestHandler::DatabaseRequestHandler;
  using RequestHandler<RenameCullingClusterRequest>::handleRequest;
  std::string getName() const override { return "RequestHandlerRenameCullingCluster"; }
  std::unique_ptr<BaseResponse> handleRequest(RenameCullingClusterRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/DatabaseRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetCullingProjectsRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Answers the stored culling projects, (id, name) in row order:
// CullingProjectsResponse; a database failure translated, any other
// exception ErrorResponse 1.
class RequestHandlerGetCullingProjects final
    : public DatabaseRequestHandler<GetCullingProjectsRequest> {
 public:
  using DatabaseRequestHandler::DatabaseRequestHandler;
  using RequestHandler<GetCullingProjectsRequest>::handleRequest;
  std::string getName() const override { return "RequestHandlerGetCullingProjects"; }
  std::unique_ptr<BaseResponse> handleRequest(GetCullingProjectsRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

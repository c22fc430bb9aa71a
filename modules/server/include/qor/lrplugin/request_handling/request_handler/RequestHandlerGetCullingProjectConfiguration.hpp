#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/DatabaseRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetCullingProjectConfigurationRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Answers the stored configuration of one project: CullingConfigurationResponse;
// ErrorResponse 124 for an unknown project, another database failure
// translated, any other exception ErrorResponse 1.
class RequestHandlerGetCullingProjectConfiguration final
    : public DatabaseRequestHandler<GetCullingProjectConfigurationRequest> {
 public:
  using DatabaseRequestHandler::DatabaseRequestHandler;
  using RequestHandler<GetCullingProjectConfigurationRequest>::handleRequest;
  std::string getName() const override { return "RequestHandlerGetCullingProjectConfiguration"; }
  std::unique_ptr<BaseResponse> handleRequest(
      GetCullingProjectConfigurationRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

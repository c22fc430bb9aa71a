#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/RemoveFeaturePluginsRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Removes the stored results of the request's feature extractors and hash
// mappers from the engine database; OkayResponse. Refuses to run before
// initialize().
class RequestHandlerRemoveFeaturePlugins final
    : public RequestHandler<RemoveFeaturePluginsRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerRemoveFeaturePlugins"; }
  std::unique_ptr<BaseResponse> handleRequest(RemoveFeaturePluginsRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/DatabaseRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/CleanUpCullingSubcollectionRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Deletes the stored clusters of one subcollection type of a project that the
// request does not name (one transaction) and answers the named ones the
// project still holds, in request order: CullingClusterNamesResponse.
// Database failures translated; other exceptions leave the handler.
class RequestHandlerCleanUpCullingSubcollection final
    : public DatabaseRequestHandler<CleanUpCullingSubcollectionRequest> {
 public:
  using DatabaseRequestHandler::DatabaseRequestHandler;
  using RequestHandler<CleanUpCullingSubcollectionRequest>::handleRequest;
  std::string getName() const override { return "RequestHandlerCleanUpCullingSubcollection"; }
  std::unique_ptr<BaseResponse> handleRequest(
      CleanUpCullingSubcollectionRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

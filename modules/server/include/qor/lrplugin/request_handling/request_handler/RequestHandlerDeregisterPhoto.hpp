#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/DatabaseRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/DeregisterPhotoRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Removes one photo from the engine and from the culling tables:
// PhotoDeregisteredResponse, or ErrorResponse with the removal's code. Runs
// also before initialize().
class RequestHandlerDeregisterPhoto final : public DatabaseRequestHandler<DeregisterPhotoRequest> {
 public:
  using DatabaseRequestHandler::DatabaseRequestHandler;

  using RequestHandler::handleRequest;
  std::string getName() const override { return "RequestHandlerDeregisterPhoto"; }
  std::unique_ptr<BaseResponse> handleRequest(DeregisterPhotoRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

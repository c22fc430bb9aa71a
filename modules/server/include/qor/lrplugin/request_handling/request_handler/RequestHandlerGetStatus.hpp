/*
 * Declares the final handler for GetStatusRequest, which reuses the base RequestHandler's
 * constructors unchanged and adds only a fixed name and the typed handleRequest override.
 */
#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetStatusRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Answers StatusResponse 0; consults nothing. Refuses to run before initialize().
class RequestHandlerGetStatus final : public RequestHandler<GetStatusRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerGetStatus"; }
  // The using-declaration above keeps the base's other handleRequest overloads visible, which this
  // override would otherwise hide.
  std::unique_ptr<BaseResponse> handleRequest(GetStatusRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

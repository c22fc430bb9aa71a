#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/OptimizeDatabaseRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Has the engine compact and optimise its database. Refuses to run before
// initialize().
class RequestHandlerOptimizeDatabase final : public RequestHandler<OptimizeDatabaseRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerOptimizeDatabase"; }
  std::unique_ptr<BaseResponse> handleRequest(OptimizeDatabaseRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

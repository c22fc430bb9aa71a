#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/database/Database.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/DeregisterPhotoRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Removes one photo from the engine and from the culling tables:
// PhotoDeregisteredResponse, or ErrorResponse with the removal's code. Runs
// also before initialize().
class RequestHandlerDeregisterPhoto final : public RequestHandler<DeregisterPhotoRequest> {
 public:
  RequestHandlerDeregisterPhoto(std::shared_ptr<std::mutex> statusMutex,
                                std::shared_ptr<Status> status,
                                std::shared_ptr<std::mutex> requestHandlerStatusMutex,
                                std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
                                std::shared_ptr<database::Database> database);

  using RequestHandler::handleRequest;
  std::string getName() const override { return "RequestHandlerDeregisterPhoto"; }
  std::unique_ptr<BaseResponse> handleRequest(DeregisterPhotoRequest const& request) override;

 private:
  std::shared_ptr<database::Database> database_;
};

}  // namespace qor::lrplugin::request_handling::request_handler

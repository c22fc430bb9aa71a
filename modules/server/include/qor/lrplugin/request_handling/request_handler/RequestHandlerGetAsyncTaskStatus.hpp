#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetAsyncTaskStatusRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Answers an engine task's state and its progress in percent. Refuses to run
// before initialize().
class RequestHandlerGetAsyncTaskStatus final : public RequestHandler<GetAsyncTaskStatusRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerGetAsyncTaskStatus"; }
  std::unique_ptr<BaseResponse> handleRequest(GetAsyncTaskStatusRequest const& request) override;
};

// The percentage of `current` of `maximum`: 0 when the maximum is 0, else
// floor(current / maximum x 100) in single precision, within 0 and 100.
std::uint8_t progressPercent(float current, float maximum);

}  // namespace qor::lrplugin::request_handling::request_handler

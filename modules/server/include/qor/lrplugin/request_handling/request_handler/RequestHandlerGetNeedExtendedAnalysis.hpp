#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetNeedExtendedAnalysisRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Answers those of the request's photos that still lack the extended
// analysis; unknown photos are skipped. Runs also before initialize().
class RequestHandlerGetNeedExtendedAnalysis final
    : public RequestHandler<GetNeedExtendedAnalysisRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerGetNeedExtendedAnalysis"; }
  std::unique_ptr<BaseResponse> handleRequest(
      GetNeedExtendedAnalysisRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

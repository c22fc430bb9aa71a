#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/FilterDuplicatesRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Starts the engine's filtering of duplicate groups down to photos whose
// files have equal digests and answers the task's id at once. Refuses to run
// before initialize().
class RequestHandlerFilterDuplicates final : public RequestHandler<FilterDuplicatesRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerFilterDuplicates"; }
  std::unique_ptr<BaseResponse> handleRequest(FilterDuplicatesRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

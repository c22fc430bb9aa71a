#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/RefineDuplicatesRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Starts the engine's refinement of duplicate groups by the structural
// similarity of one thumbnail per photo and answers the task's id at once.
// Refuses to run before initialize().
class RequestHandlerRefineDuplicates final : public RequestHandler<RefineDuplicatesRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerRefineDuplicates"; }
  std::unique_ptr<BaseResponse> handleRequest(RefineDuplicatesRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

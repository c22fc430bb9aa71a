#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/FindDuplicatesRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Starts the engine's duplicate search among the photos (or between the
// source and the search photos) and answers the task's id at once. Refuses
// to run before initialize().
class RequestHandlerFindDuplicates final : public RequestHandler<FindDuplicatesRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerFindDuplicates"; }
  std::unique_ptr<BaseResponse> handleRequest(FindDuplicatesRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetSimilarFacesRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Searches photos showing the example photos' faces (the request's regions,
// else the photo's frontal faces): one list of photos showing all of them
// (mode 1) or one list per example face (mode 2). Refuses to run before
// initialize().
class RequestHandlerGetSimilarFaces final : public RequestHandler<GetSimilarFacesRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerGetSimilarFaces"; }
  std::unique_ptr<BaseResponse> handleRequest(GetSimilarFacesRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

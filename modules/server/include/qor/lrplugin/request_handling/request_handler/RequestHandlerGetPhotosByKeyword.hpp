#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetPhotosByKeywordRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Searches, or counts, the photos whose tags match the keywords (all or any
// of the first list, none of the excluded ones). Keyword lists whose
// expression would be deeper than the engine takes (MAX_ANNOTATION_TERM_DEPTH
// levels: up to 1000 keywords alone, 999 excluded ones alone, or 999 and 998
// excluded together) are refused with ErrorResponse 3 before the engine is
// asked. Refuses to run before
// initialize().
class RequestHandlerGetPhotosByKeyword final : public RequestHandler<GetPhotosByKeywordRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerGetPhotosByKeyword"; }
  std::unique_ptr<BaseResponse> handleRequest(GetPhotosByKeywordRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

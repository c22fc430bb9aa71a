#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/ResetInFocusScoresRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Removes the stored results of the "FocusCheckTagger" from the engine
// database; OkayResponse. Refuses to run before initialize().
class RequestHandlerResetInFocusScores final : public RequestHandler<ResetInFocusScoresRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerResetInFocusScores"; }
  std::unique_ptr<BaseResponse> handleRequest(ResetInFocusScoresRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

#pragma once

// The one way the culling handlers answer a failure: an engine failure
// (ErrorWithCode) and a server database failure through createErrorResponse
// with the handler's class name and the failing function or operation; any
// other standard exception logged to "err" behind the handler's call-site
// prefix and answered with ErrorResponse 1 (second code 0, no message).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ServerLog.hpp"
#include "qor/lrplugin/database/DatabaseException.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/CullingHelper.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// What one protected region of a handler answers.
struct FailureShape {
  // The operation named for a DatabaseException; none (std::nullopt): it
  // counts as any other exception.
  std::optional<std::string_view> databaseOperation;
  // The call-site line and the description that precedes what() in the
  // "err" line of any other exception; no description: such exceptions
  // leave the region.
  int line;
  std::optional<std::string_view> description;
};

// The response of `work`, or the answer to its failure as `shape` says.
template <class Work>
std::unique_ptr<BaseResponse> answerFailures(BaseRequest const& request, std::string const& handler,
                                             FailureShape const& shape, Work&& work) {
  auto const other = [&](std::exception const& error) -> std::unique_ptr<BaseResponse> {
    if (!shape.description) throw;
    detail::logError(handler, "handleRequest", shape.line, *shape.description, error.what());
    return errorResponse(request, 1);
  };
  try {
    return work();
  } catch (culling_helper::ErrorWithCode const& error) {
    return common_requests::createErrorResponse(error.code(), error.what(), request, handler,
                                                error.apiFunctionName());
  } catch (database::DatabaseException const& error) {
    if (!shape.databaseOperation) return other(error);
    return common_requests::createErrorResponse(error.errorCode(), error.description(), request,
                                                handler, *shape.databaseOperation);
  } catch (std::exception const& error) {
    return other(error);
  }
}

// The answer to the failure of `work` (which returns nothing) as `shape`
// says; null when it succeeds.
template <class Work>
std::unique_ptr<BaseResponse> failureOf(BaseRequest const& request, std::string const& handler,
                                        FailureShape const& shape, Work&& work) {
  return answerFailures(request, handler, shape, [&]() -> std::unique_ptr<BaseResponse> {
    work();
    return nullptr;
  });
}

// The answer to a failed read of a project's stored configuration: for an
// unknown project (EMPTY_RESULT) the "Unknown culling project" line behind
// the call-site `line` and ErrorResponse 124; otherwise the translated
// database error.
std::unique_ptr<BaseResponse> answerConfigurationFailure(database::DatabaseException const& error,
                                                         BaseRequest const& request,
                                                         std::string const& handler, int line,
                                                         std::string const& projectName);

}  // namespace qor::lrplugin::request_handling::request_handler

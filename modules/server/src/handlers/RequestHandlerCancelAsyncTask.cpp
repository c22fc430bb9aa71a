/*
 * Forwards a cancel request to the engine API for the task named by the request's task id, and
 * answers okay, or with a logged engine error when the engine returns a non-zero status code.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerCancelAsyncTask.hpp"

#include "SearchHandlerTexts.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

std::unique_ptr<BaseResponse> RequestHandlerCancelAsyncTask::handleRequest(
    CancelAsyncTaskRequest const& request) {
  checkInitialized();
  auto const canceled = api::cancelAsyncTask(api::CancelAsyncTaskData(request.taskId()));
  // Any non-zero code counts as failure, and the whole returned status is handed on with both
  // context texts.
  if (canceled->statusCode != 0) {
    return loggedEngineError(request, *canceled, getName(), texts::kInCancelTask,
                             texts::kApiCancelTask);
  }
  return respond<OkayResponse>(request);
}

}  // namespace qor::lrplugin::request_handling::request_handler

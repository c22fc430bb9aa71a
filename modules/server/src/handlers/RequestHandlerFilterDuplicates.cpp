/*
 * Starts an asynchronous engine job that filters photos by file hash within the groups the client
 * sends, and answers with a task id. The task's outcome is later read by the async task result
 * handler using the filter result kind.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerFilterDuplicates.hpp"

#include "SearchHandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

std::unique_ptr<BaseResponse> RequestHandlerFilterDuplicates::handleRequest(
    FilterDuplicatesRequest const& request) {
  checkInitialized();
  // The search-photo groups and the path groups must have the same shape; an empty string means
  // they match, otherwise it describes the mismatch.
  std::string const mismatch = groupShapeMismatch(request.searchPhotos(), request.photoPaths(),
                                                  std::string(texts::kPhotoPaths));
  if (!mismatch.empty()) {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, mismatch);
    return errorResponse(request, protocol_error::BAD_REQUEST);
  }
  // Turns the client's groups into the engine's cluster and file URI lists passed to the filter
  // call.
  auto const groups = engineGroups(request.searchPhotos(), request.photoPaths());
  auto const started = api::filterDuplicateImagesByFileHashesAsync(
      api::FilterDuplicateImagesByFileHashesData(groups.clusters, groups.fileUris));
  // taskIdResponse builds the reply from the started task, with the texts used for reporting
  // failures.
  return taskIdResponse(request, *started, getName(), texts::kInFilterDuplicates,
                        texts::kApiFilterDuplicatesAsync);
}

}  // namespace qor::lrplugin::request_handling::request_handler

/*
 * Lists all culling projects in the database as id and name pairs. The query runs inside
 * answerFailures, with a FailureShape naming this operation.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetCullingProjects.hpp"

#include <vector>

#include "culling/CullingFailures.hpp"
#include "culling/CullingHandlerTexts.hpp"
#include "qor/lrplugin/database/operations/GetCullingProjectsOperation.hpp"
#include "qor/lrplugin/database/results/CullingProjectsResult.hpp"
#include "qor/lrplugin/request_handling/responses/CullingProjectsResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

std::unique_ptr<BaseResponse> RequestHandlerGetCullingProjects::handleRequest(
    GetCullingProjectsRequest const& request) {
  checkInitialized();
  // The shape records the operation name, this line and the retrieval text for failures handled by
  // answerFailures.
  FailureShape const shape{culling_texts::kGetProjectsOperation, __LINE__,
                           culling_texts::kDuringRetrieval};
  return answerFailures(request, getName(), shape, [&]() -> std::unique_ptr<BaseResponse> {
    database::CullingProjectsResult result;
    // There is no local catch, so any database exception leaves the lambda to answerFailures.
    database_->executeOperation(database::GetCullingProjectsOperation(), result);
    std::vector<model::CullingProjectInfo> projects;
    // Each database entry becomes a CullingProjectInfo in result order.
    for (auto const& [id, name] : result.projects()) projects.emplace_back(id, name);
    return respond<CullingProjectsResponse>(request, std::move(projects));
  });
}

}  // namespace qor::lrplugin::request_handling::request_handler

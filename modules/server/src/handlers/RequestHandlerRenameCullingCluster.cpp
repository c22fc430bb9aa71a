#include "qor/lrplugin/request_handling/request_handler/RequestHandlerRenameCullingCluster.hpp"

#include "culling/CullingFailures.hpp"
#include "qor/lrplugin/database/operations/RenameCullingClusterOperation.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

std::unique_ptr<BaseResponse> RequestHandlerRenameCullingCluster::handleRequest(
    RenameCullingClusterRequest const& request) {
  checkInitialized();
  // Every failure, a database one included, is logged with its own text.
  FailureShape const shape{nullptr, __LINE__, ""};
  return answerFailures(request, getName(), shape, [&]() -> std::unique_ptr<BaseResponse> {
    database::OkayResult result;
    database_->executeOperation(
        database::RenameCullingClusterOperation(request.projectName(), request.subcollectionType(),
                                                request.oldName(), request.newName()),
        result);
    return respond<OkayResponse>(request);
  });
}

}  // namespace qor::lrplugin::request_handling::request_handler

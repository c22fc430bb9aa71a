#include "qor/lrplugin/request_handling/request_handler/RequestHandlerRenameCullingCluster.hpp"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>

#include "culling/CullingFailures.hpp"
#include "culling/CullingHandlerTexts.hpp"
#include "qor/lrplugin/database/operations/GetCullingClustersOperation.hpp"
#include "qor/lrplugin/database/operations/RenameCullingClusterOperation.hpp"
#include "qor/lrplugin/database/results/CullingClustersResult.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace {

// Renames run one at a time, so no two of them give one name to two
// clusters between the test and the renaming.
std::mutex _renaming;

// Whether another cluster of the project's subcollection holds `name`.
bool _nameTaken(database::Database& database, RenameCullingClusterRequest const& request) {
  if (request.newName() == request.oldName()) return false;
  database::CullingClustersResult stored;
  database.executeOperation(database::GetCullingClustersOperation(request.projectName()), stored);
  return std::any_of(stored.clusters().begin(), stored.clusters().end(), [&](auto const& cluster) {
    return cluster.subcollectionType() == request.subcollectionType() &&
           cluster.name() == request.newName();
  });
}

}  // namespace

std::unique_ptr<BaseResponse> RequestHandlerRenameCullingCluster::handleRequest(
    RenameCullingClusterRequest const& request) {
  checkInitialized();
  // Every failure, a database one included, is logged with its own text.
  FailureShape const shape{std::nullopt, __LINE__, ""};
  return answerFailures(request, getName(), shape, [&]() -> std::unique_ptr<BaseResponse> {
    std::lock_guard<std::mutex> lock(_renaming);
    // Storing and reading key a cluster by (type, name): a second cluster of
    // one name would be read back merged with the first. The refusal takes
    // the handler's one failure path: logged with its reason, code 1.
    if (_nameTaken(*database_, request))
      throw std::runtime_error(std::string(culling_texts::kNameTaken) +
                               ("\"" + request.newName() + "\""));
    database::OkayResult result;
    database_->executeOperation(
        database::RenameCullingClusterOperation(request.projectName(), request.subcollectionType(),
                                                request.oldName(), request.newName()),
        result);
    return respond<OkayResponse>(request);
  });
}

}  // namespace qor::lrplugin::request_handling::request_handler

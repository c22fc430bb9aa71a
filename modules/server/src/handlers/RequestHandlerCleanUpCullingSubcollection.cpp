/*
 * Brings a culling project's clusters of one subcollection type in line with the names the client
 * still holds. It reads all stored clusters of the project, deletes those of the requested type
 * whose names the request does not list, and answers with the listed names that were found stored.
 * Each database call runs through failureOf, and any failure response it returns is answered at
 * once. Clusters of other types are never touched.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerCleanUpCullingSubcollection.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "culling/CullingFailures.hpp"
#include "culling/CullingHandlerTexts.hpp"
#include "qor/lrplugin/database/operations/GetCullingClustersOperation.hpp"
#include "qor/lrplugin/database/operations/RemoveClustersFromProjectOperation.hpp"
#include "qor/lrplugin/database/results/CullingClustersResult.hpp"
#include "qor/lrplugin/request_handling/responses/CullingClusterNamesResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

std::unique_ptr<BaseResponse> RequestHandlerCleanUpCullingSubcollection::handleRequest(
    CleanUpCullingSubcollectionRequest const& request) {
  checkInitialized();
  database::CullingClustersResult stored;
  FailureShape const reading{culling_texts::kGetClustersOperation, __LINE__, std::nullopt};
  if (auto failure = failureOf(request, getName(), reading, [&] {
        database_->executeOperation(database::GetCullingClustersOperation(request.projectName()),
                                    stored);
      })) {
    return failure;
  }
  model::CullingSubcollectionType const type = request.subcollectionType();
  // A set, so a name listed twice in the request counts once here.
  std::set<std::string> const kept(request.clusterNames().begin(), request.clusterNames().end());
  database::RemoveClustersFromProjectOperation::NamedClusters deleted;
  std::set<std::string> present;
  for (model::CullingCluster const& cluster : stored.clusters()) {
    if (cluster.subcollectionType() != type) continue;
    // Example: stored PEOPLE clusters A and B and a request for PEOPLE listing B and C: A is
    // deleted, B is present, and C is ignored.
    if (kept.count(cluster.name()) == 0) {
      deleted.emplace_back(type, cluster.name());
    } else {
      present.insert(cluster.name());
    }
  }
  // With nothing to delete, both the log line and the removal operation are skipped.
  if (!deleted.empty()) {
    detail::logInfo(getName() + std::string(culling_texts::kDelete) +
                    std::to_string(deleted.size()) +
                    std::string(culling_texts::kClusterFromProject) + "\"" + request.projectName() +
                    "\"" + std::string(culling_texts::kSubcollection) +
                    std::to_string(static_cast<std::uint8_t>(type)));
    FailureShape const deleting{culling_texts::kRemoveClustersOperation, __LINE__, std::nullopt};
    if (auto failure = failureOf(request, getName(), deleting, [&] {
          database::OkayResult done;
          database_->executeOperation(
              database::RemoveClustersFromProjectOperation(request.projectName(), deleted), done);
        })) {
      return failure;
    }
  }
  // Follows the request's order and keeps its duplicates, so in the example the answer is [B];
  // names that were not stored are dropped.
  std::vector<std::string> answered;
  for (std::string const& name : request.clusterNames()) {
    if (present.count(name) != 0) answered.push_back(name);
  }
  return respond<CullingClusterNamesResponse>(request, std::move(answered));
}

}  // namespace qor::lrplugin::request_handling::request_handler

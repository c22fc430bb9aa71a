/*
 * Regroups an existing culling project when its grouping changes. The handler loads the stored
 * configuration, compares its grouping with the requested one, and regroups only the subcollection
 * types that differ. An unchanged grouping is answered at once with empty lists. Otherwise, photo
 * ids become custom ids and file URIs, ProjectGrouping builds new clusters for each differing
 * type, and AdjustCullingProjectOperation stores them together with the new configuration. A
 * database failure while loading gets its own answer; failures inside the regrouping go through
 * answerFailures with the adjust-operation shape.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerAdjustCulling.hpp"

#include <algorithm>
#include <vector>

#include "culling/CullingFailures.hpp"
#include "culling/CullingHandlerTexts.hpp"
#include "culling/ProjectGrouping.hpp"
#include "qor/lrplugin/database/operations/AdjustCullingProjectOperation.hpp"
#include "qor/lrplugin/database/operations/GetCullingConfigurationOperation.hpp"
#include "qor/lrplugin/database/results/CullingConfigurationResult.hpp"
#include "qor/lrplugin/request_handling/request_handler/CullingHelper.hpp"
#include "qor/lrplugin/request_handling/responses/AdjustedCullingClustersResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace helper = culling_helper;
using model::CullingCluster;
using Type = model::CullingSubcollectionType;

std::unique_ptr<BaseResponse> RequestHandlerAdjustCulling::handleRequest(
    AdjustCullingRequest const& request) {
  checkInitialized();
  model::CullingConfigurationGrouping const& grouping = request.configuration().grouping();
  detail::logInfo(getName() + std::string(culling_texts::kProject) + "\"" + request.projectName() +
                  "\"" + std::string(culling_texts::kPhotos) +
                  std::to_string(request.photoIds().size()) + std::string(culling_texts::kGroupBy) +
                  helper::groupByToString(grouping));
  database::CullingConfigurationResult stored;
  try {
    database_->executeOperation(database::GetCullingConfigurationOperation(request.projectName()),
                                stored);
  } catch (database::DatabaseException const& error) {
    // __LINE__ marks this call site in the log, and the project name identifies the configuration
    // that could not be read.
    return answerConfigurationFailure(error, request, getName(), __LINE__, request.projectName());
  }
  std::vector<Type> const differences =
      helper::findCullingConfigurationDifferences(stored.configuration().grouping(), grouping);
  // Nothing is regrouped or stored here; the response carries empty type and cluster lists.
  if (differences.empty()) {
    return respond<AdjustedCullingClustersResponse>(request, std::vector<Type>(),
                                                    std::vector<CullingCluster>());
  }
  FailureShape const shape{culling_texts::kAdjustProjectOperation, __LINE__,
                           culling_texts::kDuringGrouping};
  return answerFailures(request, getName(), shape, [&]() -> std::unique_ptr<BaseResponse> {
    std::vector<std::uint64_t> const customIds = helper::photoIdsToCustomIds(request.photoIds());
    std::vector<std::string> const fileUris = helper::customIdsToFileUrisVector(customIds);
    ProjectGrouping grouped(customIds, fileUris, request.timestamps(), grouping, request.language(),
                            request.annotationLanguage(), stored.projectId());
    // True when the type is among those to regroup.
    auto const has = [&](Type type) {
      return std::find(differences.begin(), differences.end(), type) != differences.end();
    };
    // Timestamps are checked once, and only when a time-based type (capture date or sequences) is
    // regrouped.
    if (has(Type::CAPTURE_DATE) || has(Type::SEQUENCES)) grouped.checkTimestamps();
    std::vector<CullingCluster> clusters;
    // Clusters of every regrouped type are appended to one list, in the order of differences.
    for (Type const type : differences) grouped.group(type, clusters);
    // The old clusters of the regrouped types go in the same transaction
    // that stores the new ones: a failed grouping or store leaves the
    // project as it was, and no other request sees it without them.
    database::OkayResult done;
    database_->executeOperation(
        database::AdjustCullingProjectOperation(request.projectName(), request.configuration(),
                                                clusters, differences),
        done);
    return respond<AdjustedCullingClustersResponse>(request, differences, std::move(clusters));
  });
}

}  // namespace qor::lrplugin::request_handling::request_handler

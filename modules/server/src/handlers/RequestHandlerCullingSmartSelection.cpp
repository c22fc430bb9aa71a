/*
 * Runs the engine's automatic culling over a project's clusters and stores the result. Each PEOPLE
 * cluster from the request is first widened with the photo regions the database holds for it under
 * the project; other clusters go to the engine as sent. The engine returns one selected cluster,
 * the project is adjusted with the configuration and that cluster, and the response lists its
 * photo ids. All of this runs inside answerFailures, so a failure in either database operation
 * becomes one failure response.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerCullingSmartSelection.hpp"

#include <map>
#include <vector>

#include "culling/CullingFailures.hpp"
#include "culling/CullingHandlerTexts.hpp"
#include "qor/independent/CheckedLookup.hpp"
#include "qor/lrplugin/database/operations/AdjustCullingProjectOperation.hpp"
#include "qor/lrplugin/database/operations/GetRegionsOperation.hpp"
#include "qor/lrplugin/database/results/RegionsResult.hpp"
#include "qor/lrplugin/request_handling/request_handler/CullingHelper.hpp"
#include "qor/lrplugin/request_handling/responses/PhotosResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

using model::CullingCluster;
using Groupings = model::SmartSelectionRelevantGroupings;

// Names a grouping for the log line; a value missing from the table goes to checkedAt along with
// its missing-key text.
std::string relevantGroupingsToString(Groupings const& groupings) {
  // clang-format off
  std::map<Groupings, std::string> const names = {
    {Groupings::PEOPLE,                    "PEOPLE"},
    {Groupings::CONTENT,                   "CONTENT"},
    {Groupings::VISUAL_SIMILARITY,         "VISUAL_SIMILARITY"},
    {Groupings::CAPTURE_DATE,              "CAPTURE_DATE"},
    {Groupings::SEQUENCES,                 "SEQUENCES"},
    {Groupings::PEOPLE_CONTENT,            "PEOPLE_CONTENT"},
    {Groupings::PEOPLE_VISUAL_SIMILARITY,  "PEOPLE_VISUAL_SIMILARITY"},
    {Groupings::PEOPLE_CAPTURE_DATE,       "PEOPLE_CAPTURE_DATE"},
    {Groupings::PEOPLE_SEQUENCES,          "PEOPLE_SEQUENCES"},
    {Groupings::CONTENT_VISUAL_SIMILARITY, "CONTENT_VISUAL_SIMILARITY"},
  };
  // clang-format on
  return independent::checkedAt(names, groupings, independent::MISSING_ORDERED_KEY_TEXT);
}

std::unique_ptr<BaseResponse> RequestHandlerCullingSmartSelection::handleRequest(
    CullingSmartSelectionRequest const& request) {
  checkInitialized();
  // A database failure names no operation: regions and store alike.
  FailureShape const shape{"", __LINE__, culling_texts::kDuringSmartSelection};
  return answerFailures(request, getName(), shape, [&]() -> std::unique_ptr<BaseResponse> {
    model::CullingConfiguration const& configuration = request.configuration();
    detail::logInfo(getName() + std::string(culling_texts::kProject) + "\"" +
                    request.projectName() + "\"" + std::string(culling_texts::kClustersCount) +
                    std::to_string(request.clusters().size()) +
                    std::string(culling_texts::kRelevantGroupings) +
                    relevantGroupingsToString(configuration.smartSelection().relevantGroupings()));
    std::vector<CullingCluster> clusters;
    for (CullingCluster const& cluster : request.clusters()) {
      // Only PEOPLE clusters need stored regions, so the others are copied unchanged and cost no
      // database read.
      if (cluster.subcollectionType() != model::CullingSubcollectionType::PEOPLE) {
        clusters.push_back(cluster);
        continue;
      }
      database::RegionsResult stored;
      database_->executeOperation(
          database::GetRegionsOperation(request.projectName(), cluster.name()), stored);
      // Starts from a copy of the request's regions and adds the stored ones; the cluster is
      // rebuilt because the request's is const.
      CullingCluster::PhotoRegionIds regions = cluster.photoRegionIds();
      regions.insert(stored.regions().begin(), stored.regions().end());
      clusters.emplace_back(cluster.name(), cluster.subcollectionType(), cluster.photoIds(),
                            std::move(regions), cluster.renamed());
    }
    // The third argument is the selection marker's replace-existing flag, taken from the same
    // configuration.
    CullingCluster const selected = culling_helper::performAutoCullingWithTessivEngine(
        clusters, configuration.smartSelection(),
        configuration.selectionMarker().replaceExistingSelection());
    // The selection is stored before the answer, so a storing failure reaches answerFailures and
    // no photo list is sent.
    database::OkayResult done;
    database_->executeOperation(
        database::AdjustCullingProjectOperation(request.projectName(), configuration, {selected}),
        done);
    return respond<PhotosResponse>(request, selected.photoIds());
  });
}

}  // namespace qor::lrplugin::request_handling::request_handler

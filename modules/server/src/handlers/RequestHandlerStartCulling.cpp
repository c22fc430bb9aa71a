/*
 * Starts a culling project. handleRequest logs the request and rejects capture-date grouping whose
 * timestamps do not pair one to one with the photos. It then waits while a culling consistency
 * check runs and hands formProject to an inner failure frame. formProject appends one batch of
 * clusters per enabled grouping, then a rejected cluster, then a selection cluster. It stores the
 * project and answers with the clusters. Because of that order, the selection is always the last
 * cluster and the rejected one is just before it.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerStartCulling.hpp"

#include <chrono>
#include <thread>
#include <vector>

#include "PluginNames.hpp"
#include "culling/CullingFailures.hpp"
#include "culling/CullingHandlerTexts.hpp"
#include "culling/ProjectGrouping.hpp"
#include "qor/lrplugin/database/operations/AddCullingProjectOperation.hpp"
#include "qor/lrplugin/request_handling/ProtocolErrorCodes.hpp"
#include "qor/lrplugin/request_handling/request_handler/CullingHelper.hpp"
#include "qor/lrplugin/request_handling/responses/CullingClustersResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace helper = culling_helper;
using model::CullingCluster;
using Type = model::CullingSubcollectionType;

namespace {

// How often a start waiting for a culling consistency check looks again.
constexpr std::chrono::milliseconds kCheckPoll{100};

// The kinds of cluster the settings switch on, in the order they are formed.
std::vector<Type> _enabledGroupings(model::CullingConfigurationGrouping const& grouping) {
  // Types are appended in a fixed order, so grouping runs in that order whatever the settings. If
  // nothing is enabled the vector is empty and only the rejected and selection clusters are
  // formed.
  std::vector<Type> types;
  if (grouping.groupByVisualSimilarity()) types.push_back(Type::VISUAL_SIMILARITY);
  if (grouping.groupByPeople()) types.push_back(Type::PEOPLE);
  if (grouping.groupByContent()) types.push_back(Type::CONTENT);
  if (grouping.groupByCaptureDate()) types.push_back(Type::CAPTURE_DATE);
  if (grouping.groupBySequences()) types.push_back(Type::SEQUENCES);
  return types;
}

}  // namespace

bool RequestHandlerStartCulling::checkRunning() const {
  // The status object is shared with other handlers through this mutex, so the flag is read only
  // while it is held.
  std::lock_guard<std::mutex> lock(*requestHandlerStatusMutex_);
  return requestHandlerStatus_->cullingConsistencyCheckRunning();
}

std::unique_ptr<BaseResponse> RequestHandlerStartCulling::handleRequest(
    StartCullingRequest const& request) {
  checkInitialized();
  model::CullingConfiguration const& configuration = request.configuration();
  model::CullingConfigurationGrouping const& grouping = configuration.grouping();
  FailureShape const outer{std::nullopt, __LINE__, culling_texts::kDuringStart};
  return answerFailures(request, getName(), outer, [&]() -> std::unique_ptr<BaseResponse> {
    detail::logInfo(
        getName() + std::string(culling_texts::kProject) + "\"" +
        std::to_string(request.projectId()) + "\"" + std::string(culling_texts::kSecondProject) +
        "\"" + request.projectName() + "\"" + std::string(culling_texts::kPhotos) +
        std::to_string(request.photoIds().size()) + std::string(culling_texts::kPreRejected) +
        std::to_string(request.preRejectedPhotoIds().size()) +
        std::string(culling_texts::kPreSelected) +
        std::to_string(request.preSelectedPhotoIds().size()) +
        std::string(culling_texts::kGroupBy) + helper::groupByToString(grouping));
    // Only capture-date grouping needs timestamps. For example, 10 photos with 9 timestamps get
    // BAD_REQUEST before any waiting or grouping.
    if (grouping.groupByCaptureDate() && request.photoIds().size() != request.timestamps().size()) {
      detail::logError(getName().c_str(), "handleRequest", __LINE__,
                       culling_texts::kUnequalTimestamps);
      return errorResponse(request, protocol_error::BAD_REQUEST);
    }
    // The first check decides whether to log the waiting lines at all. The loop then rechecks
    // every kCheckPoll (100 ms) and blocks this call until the flag clears.
    if (checkRunning()) {
      detail::logInfo(getName() + std::string(culling_texts::kWaitForCheck));
      do {
        std::this_thread::sleep_for(kCheckPoll);
      } while (checkRunning());
      detail::logInfo(getName() + std::string(culling_texts::kDoneWaiting));
    }
    // The outer frame has no operation name and covers logging, validation and the wait. This
    // inner frame gives failures while grouping and storing the add-project operation name and the
    // grouping phase text.
    FailureShape const inner{culling_texts::kAddProjectOperation, __LINE__,
                             culling_texts::kDuringGrouping};
    return answerFailures(request, getName(), inner,
                          [&]() -> std::unique_ptr<BaseResponse> { return formProject(request); });
  });
}

std::unique_ptr<BaseResponse> RequestHandlerStartCulling::formProject(
    StartCullingRequest const& request) {
  model::CullingConfiguration const& configuration = request.configuration();
  // customIds and fileUris are built in photo order and passed together to ProjectGrouping.
  std::vector<std::uint64_t> const customIds = helper::photoIdsToCustomIds(request.photoIds());
  std::vector<std::string> const fileUris = helper::customIdsToFileUrisVector(customIds);
  std::vector<CullingCluster> clusters;
  ProjectGrouping grouping(customIds, fileUris, request.timestamps(), configuration.grouping(),
                           request.language(), request.annotationLanguage(), request.projectId());
  // Each group call receives the same vector, so later types add to what earlier types produced.
  for (Type const type : _enabledGroupings(configuration.grouping())) {
    grouping.group(type, clusters);
  }

  // Rejection by the configured criteria comes first; the photos the plug-in marked as rejected
  // are then merged in.
  std::vector<std::int32_t> rejected =
      helper::rejectPhotos(customIds, fileUris, configuration.rejections());
  helper::addPhotos(rejected, request.preRejectedPhotoIds());
  std::vector<std::int32_t> selected = request.preSelectedPhotoIds();
  // Without smart selection, the pre-selected photos that ended up rejected are left out of the
  // selection.
  helper::removePhotos(selected, rejected);
  std::size_t const rejectedCount = rejected.size();
  // The rejected cluster goes after all grouping clusters, which is why the log below reports
  // clusters.size() - 1 as the grouping count.
  clusters.emplace_back(std::string(plugin_names::kRejectedCluster), Type::REJECTED,
                        std::move(rejected), CullingCluster::PhotoRegionIds(), /*renamed=*/false);
  detail::logInfo(getName() + std::string(culling_texts::kClusters) +
                  std::to_string(clusters.size() - 1) + std::string(culling_texts::kRejectedCount) +
                  std::to_string(rejectedCount));

  // Smart selection sees every cluster formed so far, including the rejected one.
  if (configuration.smartSelection().enabled()) {
    CullingCluster const chosen = helper::performAutoCullingWithTessivEngine(
        clusters, configuration.smartSelection(),
        configuration.selectionMarker().replaceExistingSelection());
    // The pre-selected photos join the choice even when rejected: the user
    // picked them.
    selected = chosen.photoIds();
    helper::addPhotos(selected, request.preSelectedPhotoIds());
    // The chosen cluster keeps its own name, type, regions and renamed flag, but its photos are
    // the chosen ones plus the pre-selected ones.
    clusters.emplace_back(chosen.name(), chosen.subcollectionType(), std::move(selected),
                          chosen.photoRegionIds(), chosen.renamed());
  } else {
    clusters.emplace_back(std::string(plugin_names::kSelectedCluster), Type::SELECTED,
                          std::move(selected), CullingCluster::PhotoRegionIds(), /*renamed=*/false);
  }
  // In both branches the selection cluster was appended last, so back() is the selection.
  detail::logInfo(getName() + std::string(culling_texts::kSelectedCount) +
                  std::to_string(clusters.back().photoIds().size()));

  database::OkayResult stored;
  // The project is stored with the full cluster list, including the rejected and selection
  // clusters, before the same list is sent back.
  database_->executeOperation(
      database::AddCullingProjectOperation(request.projectId(), request.projectName(),
                                           configuration, request.photoIds(), clusters),
      stored);
  return respond<CullingClustersResponse>(request, std::move(clusters));
}

}  // namespace qor::lrplugin::request_handling::request_handler

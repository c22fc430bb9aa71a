/*
 * Constructors of the search, clustering, duplicate, task and small scalar results. Each type has
 * a constructor from a StatusResult for a failed call and one or more from its payload.
 * ApiResponseComposer builds the payload forms through poolWith, moving the lists and maps it has
 * just assembled. Any member that a constructor does not set keeps its declared default.
 */
#include <utility>

#include "qor/tessiv/api/results/SearchResults.hpp"
#include "qor/tessiv/api/results/TaskResults.hpp"

namespace qor::tessiv::api {

ImagesResult::ImagesResult(StatusResult const& status) : status(status) {}
// The composer always passes a resultLists that holds the overall ranking under
// texts::kOverallList plus one ranking per feature type. Thumbnails and customIds arrive empty
// when the reply has none.
ImagesResult::ImagesResult(ResultLists&& resultLists, ThumbnailsByFileUri&& thumbnails,
                           CustomIdsByFileUri&& customIds)
    : resultLists(std::move(resultLists)),
      thumbnails(std::move(thumbnails)),
      customIds(std::move(customIds)) {}

SimilarFacesImagesResult::SimilarFacesImagesResult(StatusResult const& status) : status(status) {}
// The three payload constructors match the composer's three outcomes, and each fills only its own
// lists. This one, for a reply with an overall list, leaves both registered-image maps and
// unregisteredImageResultLists empty.
SimilarFacesImagesResult::SimilarFacesImagesResult(FaceMatches&& overallResultList,
                                                   ThumbnailsByFileUri&& thumbnails,
                                                   CustomIdsByFileUri&& customIds)
    : overallResultList(std::move(overallResultList)),
      thumbnails(std::move(thumbnails)),
      customIds(std::move(customIds)) {}
// The composer chooses this one when there are no registered entries or the first has no custom
// id. Besides the unregistered examples, unregisteredImageResultLists also carries the lists of
// shapes drawn on registered photos, keyed by file URI.
SimilarFacesImagesResult::SimilarFacesImagesResult(ByFileUri&& registeredImageResultLists,
                                                   ByFileUri&& unregisteredImageResultLists,
                                                   ThumbnailsByFileUri&& thumbnails,
                                                   CustomIdsByFileUri&& customIds)
    : registeredImageResultLists(std::move(registeredImageResultLists)),
      unregisteredImageResultLists(std::move(unregisteredImageResultLists)),
      thumbnails(std::move(thumbnails)),
      customIds(std::move(customIds)) {}
// The composer chooses this one when the first registered entry has a custom id.
// registeredImageResultLists then stays empty, and lookups must go through
// registeredImageResultListsCustomId.
SimilarFacesImagesResult::SimilarFacesImagesResult(ByCustomId&& registeredImageResultListsCustomId,
                                                   ByFileUri&& unregisteredImageResultLists,
                                                   ThumbnailsByFileUri&& thumbnails,
                                                   CustomIdsByFileUri&& customIds)
    : registeredImageResultListsCustomId(std::move(registeredImageResultListsCustomId)),
      unregisteredImageResultLists(std::move(unregisteredImageResultLists)),
      thumbnails(std::move(thumbnails)),
      customIds(std::move(customIds)) {}

DistanceLimitResult::DistanceLimitResult(StatusResult const& status) : status(status) {}
DistanceLimitResult::DistanceLimitResult(float distanceLimit, float distanceLimitNormalized)
    : distanceLimit(distanceLimit), distanceLimitNormalized(distanceLimitNormalized) {}

ImageClusteringResult::ImageClusteringResult(StatusResult const& status) : status(status) {}
ImageClusteringResult::ImageClusteringResult(ClustersFileUri const& clustersFileUri)
    : clustersFileUri(clustersFileUri) {}
ImageClusteringResult::ImageClusteringResult(ClustersCustomId const& clustersCustomId)
    : clustersCustomId(clustersCustomId) {}
// The composer passes both maps from the reply; the one-map constructors leave the other map at
// its default.
ImageClusteringResult::ImageClusteringResult(ClustersFileUri const& clustersFileUri,
                                             ClustersCustomId const& clustersCustomId)
    : clustersFileUri(clustersFileUri), clustersCustomId(clustersCustomId) {}

ClusteringResult::ClusteringResult(StatusResult const& status) : status(status) {}
ClusteringResult::ClusteringResult(Clusters const& clusters) : clusters(clusters) {}

DuplicateImagesResult::DuplicateImagesResult(StatusResult const& status) : status(status) {}
// imageErrors holds per-id statuses converted by statusesOf, which keeps the first status when an
// id repeats.
DuplicateImagesResult::DuplicateImagesResult(Clusters&& duplicateClusters,
                                             ImageErrors&& imageErrors)
    : duplicateClusters(std::move(duplicateClusters)), imageErrors(std::move(imageErrors)) {}

AsyncTaskIdResult::AsyncTaskIdResult(StatusResult const& status) : status(status) {}
AsyncTaskIdResult::AsyncTaskIdResult(unsigned long long const& taskId) : taskId(taskId) {}

AsyncTaskStatusResult::AsyncTaskStatusResult(StatusResult const& status) : status(status) {}
// taskStatus has already passed the composer's fixed table, which throws for an engine state it
// lacks instead of building this result; progress is passed through as given.
AsyncTaskStatusResult::AsyncTaskStatusResult(AsyncTaskStatus taskStatus, Progress progress)
    : taskStatus(taskStatus), progress(progress) {}

DatabaseIntegrityResult::DatabaseIntegrityResult(StatusResult const& status) : status(status) {}
DatabaseIntegrityResult::DatabaseIntegrityResult(bool hasIntactIntegrity)
    : hasIntactIntegrity(hasIntactIntegrity) {}

UpdateStepsResult::UpdateStepsResult(StatusResult const& status) : status(status) {}
UpdateStepsResult::UpdateStepsResult(std::vector<std::string> const& updateSteps)
    : updateSteps(updateSteps) {}

PluginVersionsResult::PluginVersionsResult(StatusResult const& status) : status(status) {}
PluginVersionsResult::PluginVersionsResult(PluginVersions&& pluginVersions)
    : pluginVersions(std::move(pluginVersions)) {}

BooleanResult::BooleanResult(StatusResult const& status) : status(status) {}
BooleanResult::BooleanResult(bool value) : value(value) {}

IdResult::IdResult(StatusResult const& status) : status(status) {}
IdResult::IdResult(unsigned long long const& id) : id(id) {}

CountResult::CountResult(StatusResult const& status) : status(status) {}
CountResult::CountResult(unsigned long long count) : count(count) {}

}  // namespace qor::tessiv::api

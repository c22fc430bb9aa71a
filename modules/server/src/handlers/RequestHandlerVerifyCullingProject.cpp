/*
 * Compares the culling project the plug-in sends back with the one stored for it and reports what
 * changed. handleRequest first reads the project's photos under its own failure frame and returns
 * at once if that fails. It then reads the stored clusters and finds photos the plug-in shows but
 * the project lacks. When asked, it also finds photos lacking the extended analysis. Stored and
 * received clusters are matched by type and then by name; each matched stored cluster is rebuilt,
 * and every type that differs is listed once as changed.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerVerifyCullingProject.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "culling/CullingFailures.hpp"
#include "culling/CullingHandlerTexts.hpp"
#include "qor/lrplugin/database/operations/GetCullingClustersOperation.hpp"
#include "qor/lrplugin/database/operations/GetCullingProjectPhotosOperation.hpp"
#include "qor/lrplugin/database/results/CullingClustersResult.hpp"
#include "qor/lrplugin/database/results/PhotosResult.hpp"
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/lrplugin/request_handling/request_handler/CullingHelper.hpp"
#include "qor/lrplugin/request_handling/responses/VerifiedCullingProjectResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

using model::CullingCluster;
using Type = model::CullingSubcollectionType;

namespace {

// The caller named in the extended-analysis check's failure lines.
constexpr char kVerifyName[] = "RequestHandlerVerifyCullingProject";

using Groups = std::unordered_map<Type, std::vector<CullingCluster const*>>;
using PhotoSet = std::unordered_set<int>;

// The pointers point into clusters, so the map is usable only while that vector lives unchanged.
// In handleRequest both source vectors outlive the lambda's use of the maps.
Groups _groupByType(std::vector<CullingCluster> const& clusters) {
  Groups groups;
  for (CullingCluster const& cluster : clusters) {
    groups[cluster.subcollectionType()].push_back(&cluster);
  }
  return groups;
}

// Keeps the changed list free of duplicates in first-seen order, at a linear cost per call.
void _addType(std::vector<Type>& types, Type type) {
  if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
}

// The stored cluster `stored` as the plug-in's counterpart `received` keeps
// it: the stored photos the plug-in still shows, in stored order and with
// their regions (without those lacking the extended analysis when that is
// checked), then, but for people, the added photos the project knows.
CullingCluster _rebuild(CullingCluster const& stored, CullingCluster const& received,
                        std::vector<int> const& added, PhotoSet const& newPhotos,
                        PhotoSet const* missingAnalysis) {
  // Name and type come from received and renamed is reset. Regions are copied only for kept stored
  // photos, so added photos carry no regions.
  PhotoSet const shown(received.photoIds().begin(), received.photoIds().end());
  std::vector<int> photos;
  CullingCluster::PhotoRegionIds regions;
  for (int const photo : stored.photoIds()) {
    if (shown.count(photo) == 0) continue;
    if (missingAnalysis != nullptr && missingAnalysis->count(photo) != 0) continue;
    photos.push_back(photo);
    auto const region = stored.photoRegionIds().find(photo);
    if (region != stored.photoRegionIds().end()) regions.insert(*region);
  }
  // Photos added to a people cluster are not put back here; handleRequest collects them in
  // movedPeople instead.
  if (received.subcollectionType() != Type::PEOPLE) {
    for (int const photo : added) {
      if (newPhotos.count(photo) == 0) photos.push_back(photo);
    }
  }
  return CullingCluster(received.name(), received.subcollectionType(), std::move(photos),
                        std::move(regions), /*renamed=*/false);
}

}  // namespace

// The copies are sorted, so the result is the ascending multiset difference. For example, first
// {3,1,2,1} and second {1,2} give {1,3}: one 1 is matched and the other is kept.
std::vector<int> comparePhotoLists(std::vector<int> first, std::vector<int> second) {
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  std::vector<int> difference;
  std::set_difference(first.begin(), first.end(), second.begin(), second.end(),
                      std::back_inserter(difference));
  return difference;
}

// Keeps target's order and appends in the order of photos, skipping excluded ones and any already
// present. For example, photos {6,7,6,4}, an empty target and excluded {4} give target {6,7}.
void addPhotos(std::vector<int> const& photos, std::vector<int>& target,
               std::vector<int> const& excluded) {
  PhotoSet const left(excluded.begin(), excluded.end());
  PhotoSet present(target.begin(), target.end());
  for (int const photo : photos) {
    if (left.count(photo) == 0 && present.insert(photo).second) target.push_back(photo);
  }
}

std::vector<int> determinePhotosMissingExtendedAnalysis(std::vector<CullingCluster> const& clusters,
                                                        std::vector<int> const& newPhotoIds) {
  // The loop relies on customIds lining up index for index with photos.
  std::vector<int> const photos = culling_helper::getAllPhotosFromCullingClusters(clusters, {});
  std::vector<std::uint64_t> const customIds = culling_helper::photoIdsToCustomIds(photos);
  std::map<std::uint64_t, std::string> const uris =
      culling_helper::customIdsToFileUrisMap(customIds);
  PhotoSet const newPhotos(newPhotoIds.begin(), newPhotoIds.end());
  std::vector<int> checked;
  std::vector<std::string> checkedUris;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    auto const uri = uris.find(customIds[i]);
    // New photos and photos without a file URI are not asked about, so they never appear in the
    // result.
    if (newPhotos.count(photos[i]) != 0 || uri == uris.end()) continue;
    checked.push_back(photos[i]);
    checkedUris.push_back(uri->second);
  }
  // needs has one entry per checked URI in the same order, which lets checked[i] be read back by
  // index.
  std::vector<bool> const needs = photosNeedExtendedAnalysis(checkedUris, kVerifyName);
  std::vector<int> missing;
  for (std::size_t i = 0; i < checked.size(); ++i) {
    if (needs[i]) missing.push_back(checked[i]);
  }
  return missing;
}

std::unique_ptr<BaseResponse> RequestHandlerVerifyCullingProject::handleRequest(
    VerifyCullingProjectRequest const& request) {
  checkInitialized();
  database::PhotosResult projectPhotos;
  FailureShape const readingPhotos{culling_texts::kGetProjectPhotosOperation, __LINE__,
                                   culling_texts::kDuringVerification};
  // A failure reading the project photos is returned before the cluster read starts, with its own
  // operation name.
  if (auto failure = failureOf(request, getName(), readingPhotos, [&] {
        database_->executeOperation(
            database::GetCullingProjectPhotosOperation(request.projectName()), projectPhotos);
      })) {
    return failure;
  }
  FailureShape const shape{culling_texts::kGetClustersOperation, __LINE__,
                           culling_texts::kDuringVerification};
  return answerFailures(request, getName(), shape, [&]() -> std::unique_ptr<BaseResponse> {
    database::CullingClustersResult storedResult;
    database_->executeOperation(database::GetCullingClustersOperation(request.projectName()),
                                storedResult);
    std::vector<CullingCluster> const& received = request.clusters();
    // Photos the plug-in shows that the project does not hold are the new ones. For example,
    // received {1,2,5} against project {1,2} gives {5}.
    std::vector<int> const newPhotos = comparePhotoLists(
        culling_helper::getAllPhotosFromCullingClusters(received, {}), projectPhotos.photoIds());
    std::vector<int> const missing =
        request.checkExtendedAnalysis()
            ? determinePhotosMissingExtendedAnalysis(received, newPhotos)
            : std::vector<int>();
    PhotoSet const newSet(newPhotos.begin(), newPhotos.end());
    PhotoSet const missingSet(missing.begin(), missing.end());

    Groups const storedGroups = _groupByType(storedResult.clusters());
    Groups const receivedGroups = _groupByType(received);
    std::vector<Type> changed;
    // Returns the first cluster with that name, so with repeated names later ones are never
    // matched.
    auto const hasName = [](std::vector<CullingCluster const*> const& group,
                            std::string const& name) -> CullingCluster const* {
      for (CullingCluster const* cluster : group) {
        if (cluster->name() == name) return cluster;
      }
      return nullptr;
    };
    // A received type counts as changed if nothing of that type is stored or if any of its cluster
    // names is unknown to the stored group.
    for (auto const& [type, group] : receivedGroups) {
      auto const stored = storedGroups.find(type);
      bool const differs =
          stored == storedGroups.end() ||
          std::any_of(group.begin(), group.end(), [&](CullingCluster const* cluster) {
            return hasName(stored->second, cluster->name()) == nullptr;
          });
      if (differs) _addType(changed, type);
    }
    std::vector<CullingCluster> rebuilt;
    std::vector<int> movedPeople;
    // The rebuilt list and the changed order follow the unordered map's iteration, which the
    // standard does not specify.
    for (auto const& [type, group] : storedGroups) {
      auto const counterparts = receivedGroups.find(type);
      if (counterparts == receivedGroups.end()) {
        _addType(changed, type);
        continue;
      }
      for (CullingCluster const* stored : group) {
        CullingCluster const* counterpart = hasName(counterparts->second, stored->name());
        // A stored cluster the plug-in no longer has marks its type changed and is left out of the
        // rebuilt list.
        if (counterpart == nullptr) {
          _addType(changed, type);
          continue;
        }
        if (stored->renamed()) _addType(changed, type);
        std::vector<int> const added =
            comparePhotoLists(counterpart->photoIds(), stored->photoIds());
        // Photos the user put into a people cluster are reported as moved unless they are new to
        // the project.
        if (type == Type::PEOPLE) addPhotos(added, movedPeople, newPhotos);
        // Photos added or removed in either direction mark the type changed.
        if (!added.empty() ||
            !comparePhotoLists(stored->photoIds(), counterpart->photoIds()).empty()) {
          _addType(changed, type);
        }
        rebuilt.push_back(_rebuild(*stored, *counterpart, added, newSet,
                                   request.checkExtendedAnalysis() ? &missingSet : nullptr));
      }
    }
    return respond<VerifiedCullingProjectResponse>(request, projectPhotos.photoIds(),
                                                   std::move(rebuilt), std::move(movedPeople),
                                                   newPhotos, missing, std::move(changed));
  });
}

}  // namespace qor::lrplugin::request_handling::request_handler

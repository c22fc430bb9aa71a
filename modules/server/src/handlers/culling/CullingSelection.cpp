// The automatic selection: the project's clusters become scenes, the chosen
// annotations of the photos and their faces their scores, and the engine's
// automatic culling keeps the best photos of every scene.

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "CullingHelperTexts.hpp"
#include "EngineCall.hpp"
#include "ServerLog.hpp"
#include "handlers/PluginNames.hpp"
#include "qor/independent/CheckedLookup.hpp"
#include "qor/lrplugin/request_handling/request_handler/CullingHelper.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler::culling_helper {

namespace api = qor::tessiv::api;
using model::CullingConfigurationSmartSelection;
using model::SmartSelectionAmountMode;
using model::SmartSelectionRelevantGroupings;
using Type = CullingSubcollectionType;

namespace {

// Builds the SELECTED cluster that the selection returns, holding the given photos with no region
// ids and not renamed.
CullingCluster _selection(std::vector<std::int32_t> const& photoIds) {
  return CullingCluster(std::string(plugin_names::kSelectedCluster), Type::SELECTED, photoIds,
                        CullingCluster::PhotoRegionIds{}, /*renamed=*/false);
}

std::unordered_set<std::string> _setOf(std::vector<std::string> const& names) {
  return {names.begin(), names.end()};
}

// "[" + the names joined by ", " + "]".
template <typename Names>
std::string _listed(Names const& names) {
  std::string text;
  for (std::string const& name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return "[" + text + "]";
}

// "-" for no names, else the listed names.
std::string _annotationsSetToString(std::unordered_set<std::string> const& names) {
  return names.empty() ? "-" : _listed(names);
}

void _append(std::vector<std::string>& names, std::vector<std::string> const& more) {
  names.insert(names.end(), more.begin(), more.end());
}

}  // namespace

// Translates the relevant-groupings setting into the subcollection types whose clusters feed the
// selection. Combinations give two types, and a value outside the listed cases throws.
std::unordered_set<CullingSubcollectionType> getRelevantSubcollectionTypes(
    SmartSelectionRelevantGroupings const& groupings) {
  using G = SmartSelectionRelevantGroupings;
  switch (groupings) {
    case G::PEOPLE:
      return {Type::PEOPLE};
    case G::CONTENT:
      return {Type::CONTENT};
    case G::VISUAL_SIMILARITY:
      return {Type::VISUAL_SIMILARITY};
    case G::CAPTURE_DATE:
      return {Type::CAPTURE_DATE};
    case G::SEQUENCES:
      return {Type::SEQUENCES};
    case G::PEOPLE_CONTENT:
      return {Type::PEOPLE, Type::CONTENT};
    case G::PEOPLE_VISUAL_SIMILARITY:
      return {Type::PEOPLE, Type::VISUAL_SIMILARITY};
    case G::PEOPLE_CAPTURE_DATE:
      return {Type::PEOPLE, Type::CAPTURE_DATE};
    case G::PEOPLE_SEQUENCES:
      return {Type::PEOPLE, Type::SEQUENCES};
    case G::CONTENT_VISUAL_SIMILARITY:
      return {Type::CONTENT, Type::VISUAL_SIMILARITY};
  }
  throw std::runtime_error(std::string(texts::kUnknownGroupings));
}

// Collects every tag name found on any region of any given photo, whole images and faces alike,
// without confidences.
std::unordered_set<std::string> carriedAnnotationNames(std::vector<std::string> const& fileUris) {
  auto const result = api::getAnnotations(api::GetAnnotationsData(fileUris, {}));
  std::unordered_set<std::string> names;
  for (auto const& [fileUri, regions] :
       succeeded(result, texts::kGetAnnotations).localizedTaggingResults) {
    for (auto const& [regionId, tags] : regions) {
      for (auto const& [name, text, confidence] : tags) names.insert(name);
    }
  }
  return names;
}

// Keeps the order of named and lists each missing name once. Example: named {a, b, a, c} with
// carried {b} gives {a, c}.
std::vector<std::string> namesNotCarried(std::vector<std::string> const& named,
                                         std::unordered_set<std::string> const& carried) {
  std::vector<std::string> missing;
  for (std::string const& name : named) {
    if (carried.count(name) == 0 &&
        std::find(missing.begin(), missing.end(), name) == missing.end())
      missing.push_back(name);
  }
  return missing;
}

void logScoresNotCarried(std::string_view prefix, std::vector<std::string> const& names) {
  detail::logInfo(joined(prefix, texts::kNotCarried, _listed(names), texts::kGoingOnWithout));
}

// Logs one line: the scene count of each image collection, the image annotation names or "-", the
// number of face groups, and the face annotation names or "-". Two collections with 3 and 5 scenes
// appear as [3, 5].
void logAutoCullingInput(InputCollections const& inputCollections,
                         std::unordered_set<std::string> const& annotationNames,
                         InputCollectionsWithRegions const& inputCollectionsWithRegions,
                         std::unordered_set<std::string> const& faceAnnotationNames) {
  std::string counts;
  for (auto const& collection : inputCollections) {
    if (!counts.empty()) counts += ", ";
    counts += std::to_string(collection.size());
  }
  detail::logInfo(std::string(texts::kSelectionPrefix) + std::string(texts::kLogInputCollections) +
                  "[" + counts + "]" + std::string(texts::kLogAnnotations) +
                  _annotationsSetToString(annotationNames) +
                  std::string(texts::kLogCollectionsWithRegions) +
                  std::to_string(inputCollectionsWithRegions.size()) +
                  std::string(texts::kLogAnnotationsWithRegions) +
                  _annotationsSetToString(faceAnnotationNames));
}

// Returns a new SELECTED cluster: the engine's pick among the non-rejected photos, scored by the
// named criteria of the relevant groupings, and optionally merged with the existing selection.
CullingCluster performAutoCullingWithTessivEngine(
    std::vector<CullingCluster> const& clusters,
    CullingConfigurationSmartSelection const& smartSelection, bool replaceExistingSelection) {
  std::unordered_set<Type> const relevant =
      getRelevantSubcollectionTypes(smartSelection.relevantGroupings());
  // Candidates are every photo of every cluster, selected ones included, minus the photos of any
  // REJECTED cluster. If none are left, the function returns before any engine call.
  std::vector<std::int32_t> candidates = getAllPhotosFromCullingClusters(clusters, {});
  std::vector<std::int32_t> const rejectedList =
      getAllPhotosFromCullingClusters(clusters, {Type::REJECTED});
  removePhotos(candidates, rejectedList);
  if (candidates.empty()) return _selection({});
  std::unordered_set<std::int32_t> const rejected(rejectedList.begin(), rejectedList.end());

  // uriOf is built from the candidates, which cover every non-rejected photo of every cluster, so
  // the lookups below only ask for photos it holds.
  std::vector<std::string> const fileUris =
      customIdsToFileUrisVector(photoIdsToCustomIds(candidates));
  auto const uriOf = createMapping(candidates, fileUris);

  // Copies of the clusters by type, input order kept within a type.
  std::map<Type, std::vector<CullingCluster>> byType;
  for (CullingCluster const& cluster : clusters)
    byType[cluster.subcollectionType()].push_back(cluster);

  InputCollections inputCollections;
  InputCollectionsWithRegions inputCollectionsWithRegions;
  // std::map visits types in enum order, so the image collections come in that order. REJECTED,
  // SELECTED and irrelevant types are skipped.
  for (auto const& [type, ofType] : byType) {
    if (type == Type::REJECTED || type == Type::SELECTED || relevant.count(type) == 0) continue;
    // Each PEOPLE cluster becomes one face group of (file URI, region id) pairs instead of a
    // scene. checkedAt requires a region id for every non-rejected photo of such a cluster.
    if (type == Type::PEOPLE) {
      for (CullingCluster const& cluster : ofType) {
        InputCollectionsWithRegions::value_type faces;
        for (std::int32_t const photo : cluster.photoIds()) {
          if (rejected.count(photo) != 0) continue;
          faces.emplace(independent::checkedAt(uriOf, photo),
                        static_cast<unsigned long long>(static_cast<std::int64_t>(
                            independent::checkedAt(cluster.photoRegionIds(), photo))));
        }
        if (!faces.empty()) inputCollectionsWithRegions.push_back(std::move(faces));
      }
      continue;
    }
    // Every other type becomes one collection whose scenes are its clusters' non-rejected photos.
    // Empty scenes and empty collections are dropped, so the engine never receives them.
    InputCollections::value_type scenes;
    for (CullingCluster const& cluster : ofType) {
      InputCollections::value_type::value_type scene;
      for (std::int32_t const photo : cluster.photoIds()) {
        if (rejected.count(photo) == 0) scene.insert(independent::checkedAt(uriOf, photo));
      }
      if (!scene.empty()) scenes.push_back(std::move(scene));
    }
    if (!scenes.empty()) inputCollections.push_back(std::move(scenes));
  }

  // The tags of all candidates are read once. Tags on the whole-image region score photos, and
  // tags on any other region score faces.
  std::uint64_t const wholeImage = getEntireImageRegionId();
  auto const result = api::getAnnotations(api::GetAnnotationsData(fileUris, {}));
  auto const& tagged = succeeded(result, texts::kGetAnnotations).localizedTaggingResults;

  bool const withPeople = relevant.count(Type::PEOPLE) != 0;
  bool const withVisual = relevant.count(Type::VISUAL_SIMILARITY) != 0;
  // True when a type other than PEOPLE is relevant. {PEOPLE} compares size 1 against 1, giving
  // false; {PEOPLE, CONTENT} compares 2 against 1, giving true.
  bool const withOtherThanPeople = relevant.size() > (withPeople ? 1U : 0U);
  auto const faceCriteria = _setOf(smartSelection.faceCriteria());
  auto const visualCriteria = _setOf(smartSelection.visualSimilarityCriteria());
  auto const imageCriteria = _setOf(smartSelection.imageCriteria());
  api::PerformAutoCullingData::Annotations annotations;
  api::PerformAutoCullingData::AnnotationsWithRegions annotationsWithRegions;
  std::unordered_set<std::string> annotationNames;
  std::unordered_set<std::string> faceAnnotationNames;
  // Image scores are gathered only when some scene exists, and face scores only when face groups
  // exist.
  bool const takesImageTags = !inputCollections.empty();
  bool const takesFaceTags = withPeople && !inputCollectionsWithRegions.empty();
  for (auto const& [fileUri, regions] : tagged) {
    for (auto const& [regionId, tags] : regions) {
      bool const whole = regionId == wholeImage;
      // A photo or face that carries tags, but none of the named ones, is
      // handed on with an empty list: the engine tells it from one without
      // any tag, which it never picks, and ranks it at 0 where nothing in its
      // scene or face group carries a named score.
      if (!tags.empty() && whole && takesImageTags) annotations.try_emplace(fileUri);
      if (!tags.empty() && !whole && takesFaceTags) {
        annotationsWithRegions.try_emplace({fileUri, regionId});
      }
      for (auto const& [name, text, confidence] : tags) {
        if (whole) {
          // A whole-image tag is taken if it is a visual similarity criterion and that grouping is
          // relevant, or if it is an image criterion and some non-people grouping is relevant.
          // With relevant {PEOPLE, CONTENT}, a tag in imageCriteria is taken, but one only in
          // visualSimilarityCriteria is not.
          bool const taken = ((withVisual && visualCriteria.count(name) != 0) ||
                              (withOtherThanPeople && imageCriteria.count(name) != 0)) &&
                             takesImageTags;
          if (!taken) continue;
          annotations[fileUri].emplace_back(name, confidence);
          annotationNames.insert(name);
        } else if (takesFaceTags && faceCriteria.count(name) != 0) {
          annotationsWithRegions[{fileUri, regionId}].emplace_back(name, confidence);
          faceAnnotationNames.insert(name);
        }
      }
    }
  }

  // Checked after the tag read, because the scenes and face groups, not the tags, decide whether
  // there is anything to cull.
  if (inputCollections.empty() && inputCollectionsWithRegions.empty()) {
    detail::logInfo(texts::kNoSelectionInput);
    return _selection({});
  }
  logAutoCullingInput(inputCollections, annotationNames, inputCollectionsWithRegions,
                      faceAnnotationNames);
  // Only criteria the engine will actually use are checked for absence, so face criteria are
  // ignored when no face groups exist.
  std::vector<std::string> named;
  if (!inputCollections.empty()) {
    if (withVisual) _append(named, smartSelection.visualSimilarityCriteria());
    if (withOtherThanPeople) _append(named, smartSelection.imageCriteria());
  }
  std::vector<std::string> missing = namesNotCarried(named, annotationNames);
  if (withPeople && !inputCollectionsWithRegions.empty()) {
    _append(missing, namesNotCarried(smartSelection.faceCriteria(), faceAnnotationNames));
  }
  if (!missing.empty()) logScoresNotCarried(texts::kSelectionPrefix, missing);

  // getCustomIds true makes the engine report the chosen photos' custom ids, which are read back
  // below.
  api::PerformAutoCullingData data(inputCollections, inputCollectionsWithRegions, annotations,
                                   annotationsWithRegions, /*getCustomIds=*/true,
                                   /*cullRemainingScenesWithoutFaces=*/false);
  // Another mode sets neither amount; the engine refuses that.
  if (smartSelection.amountMode() == SmartSelectionAmountMode::IMAGES_PER_SCENE) {
    data.setNumImagesPerScene(smartSelection.numImagesPerScene());
  } else if (smartSelection.amountMode() ==
             SmartSelectionAmountMode::PERCENTAGE_OF_IMAGES_PER_SCENE) {
    data.setPercentageOfImagesPerScene(smartSelection.percentageOfImagesPerScene());
  }
  auto const culled = api::performAutoCulling(data);
  std::vector<std::int32_t> selection;
  // Truncating each custom id back to int32 recovers the photo id. The selection follows the order
  // of the engine's result.
  for (auto const& [fileUri, customId] : succeeded(culled, texts::kPerformAutoCulling).customIds) {
    selection.push_back(static_cast<std::int32_t>(customId));
  }
  detail::logInfo(joined(texts::kSelectionPrefix, texts::selectedCount(selection.size())));

  // When the existing selection is kept, the photos of the first SELECTED cluster that were not
  // picked already are appended. Example: picked {4, 5} with existing {5, 6} gives {4, 5, 6}. Any
  // later SELECTED cluster is ignored.
  if (!replaceExistingSelection) {
    for (CullingCluster const& cluster : clusters) {
      if (cluster.subcollectionType() != Type::SELECTED) continue;
      addPhotos(selection, cluster.photoIds());
      break;
    }
  }
  return _selection(selection);
}

}  // namespace qor::lrplugin::request_handling::request_handler::culling_helper

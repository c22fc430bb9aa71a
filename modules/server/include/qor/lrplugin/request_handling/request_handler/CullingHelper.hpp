#pragma once

// The functions the culling request handlers share: conversions between the
// plug-in's photo ids, the engine's custom ids and file URIs; order-keeping
// photo lists; the grouping settings and their thresholds; the groupings by
// people and visual similarity (engine clustering), by content, capture date
// and sequence; the rejection; and the automatic selection.
//
// Photo ids are i32; the engine's custom id of a photo is the same number
// widened with its sign, and a custom id back to a photo id keeps the low 32
// bits. Every function runs on the calling worker thread, keeps no state and
// may run on several threads at once; the engine API takes its own locks. A
// failed engine call throws ErrorWithCode naming "qor::tessiv::api::" + the
// function; other failures throw std::runtime_error (or std::out_of_range
// "unordered_map::at: key not found" for a missing lookup), as each function
// says. Clusters appended before a throw stay in the caller's list.

#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "qor/lrplugin/model/CullingCluster.hpp"
#include "qor/lrplugin/model/CullingConfiguration.hpp"
#include "qor/lrplugin/request_handling/utility/Localization.hpp"
#include "qor/tessiv/api/data/TaskRequestData.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::lrplugin::request_handling::request_handler::culling_helper {

using model::CullingCluster;
using model::CullingSubcollectionType;
using utility::localization::Language;
using StatusCodes = qor::tessiv::error_handling::StatusCodes;

// A failed engine call: the engine's status code and description, and the
// qualified name of the API function. Thrown by value, caught by reference.
class ErrorWithCode : public std::exception {
 public:
  ErrorWithCode(StatusCodes code, std::string const& message, std::string const& apiFunction);
  ~ErrorWithCode() override;

  // The engine's description.
  char const* what() const noexcept override;
  std::string apiFunctionName() const;
  StatusCodes code() const noexcept { return code_; }

 private:
  StatusCodes code_;
  std::string message_;
  std::string apiFunction_;
};

// --- Ids and file URIs --------------------------------------------------

// Each id widened with its sign; same order, duplicates kept.
std::vector<std::uint64_t> photoIdsToCustomIds(std::vector<std::int32_t> const& photoIds);
// The file URI of every id the engine knows (getFileUrisByIds by custom id);
// unknown ids are absent.
std::map<std::uint64_t, std::string> customIdsToFileUrisMap(
    std::vector<std::uint64_t> const& customIds);
// The file URI of each id in input order; std::runtime_error "Unable to
// determine fileUri for customId '<id>'. Image not registered?" for an id
// the engine does not know.
std::vector<std::string> customIdsToFileUrisVector(std::vector<std::uint64_t> const& customIds);
// The id of the one region of the whole-image segmenter.
std::uint64_t getEntireImageRegionId();

// keys[i] -> values[i], a later equal key overwriting an earlier one. The
// callers check that both have the same length.
template <class Key, class Value>
std::unordered_map<Key, Value> createMapping(std::vector<Key> const& keys,
                                             std::vector<Value> const& values) {
  std::unordered_map<Key, Value> mapping(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) mapping[keys[i]] = values[i];
  return mapping;
}

// --- Photo lists (the first list's order is the presentation order) -----

// Appends, in their order, the elements of `added` that `photos` lacks; an
// element given twice is appended once. Duplicates already in `photos` stay.
void addPhotos(std::vector<std::int32_t>& photos, std::vector<std::int32_t> const& added);
// Removes every occurrence of every value of `removed`; the rest keep order.
void removePhotos(std::vector<std::int32_t>& photos, std::vector<std::int32_t> const& removed);
// The distinct photos of the clusters of the given types (all types when
// empty), in first-seen order.
std::vector<std::int32_t> getAllPhotosFromCullingClusters(
    std::vector<CullingCluster> const& clusters,
    std::vector<CullingSubcollectionType> const& types);

// --- Grouping settings ------------------------------------------------------

// "[people, content, visual similarity, capture date, sequences]" of the
// enabled groupings; "[]" for none.
std::string groupByToString(model::CullingConfigurationGrouping const& grouping);
// The extractor comparing the feature; std::runtime_error for another value.
std::string visualSimilarityFeatureToString(model::VisualSimilarityFeature const& feature);
// The extractor's absolute clustering distance limit of a relative value.
float convertRelativeToAbsoluteThreshold(float const& relative,
                                         std::string const& featureExtractor);
// The limit of the feature in use; std::runtime_error for another feature.
float determineVisualSimilarityClusteringThreshold(
    model::CullingConfigurationGrouping const& grouping);
// The kinds of cluster to compute again, each once, in the order visual
// similarity, people, content, capture date, sequences; only groupings
// enabled in `requested` count. Content lists are compared as sorted lists,
// floats exactly.
std::vector<CullingSubcollectionType> findCullingConfigurationDifferences(
    model::CullingConfigurationGrouping const& stored,
    model::CullingConfigurationGrouping const& requested);

// --- Groupings ----------------------------------------------------------------

// Clusters the photos through the engine (6 iterations, duplicates removed)
// and appends one cluster per engine cluster of at least
// `minimumClusterSize` photos, named "<prefix> <i> #<projectId>", i counting
// kept clusters from 1. With `withRegions` each photo maps to the region of
// its first pair; with `sortByRegionSize` the photos are ordered by the area
// of that region, largest first (none counting as 0; a failed region lookup
// keeps the engine's order).
void clusterPhotosWithTessivEngine(std::vector<std::uint64_t> const& customIds,
                                   std::string const& segmenter,
                                   std::string const& featureExtractor, float const& threshold,
                                   std::string const& namePrefix,
                                   CullingSubcollectionType const& type,
                                   std::uint32_t const& minimumClusterSize, bool const& withRegions,
                                   bool const& sortByRegionSize, std::uint32_t const& projectId,
                                   std::vector<CullingCluster>& clusters);

// One cluster per listed annotation name the photos carry, photos by
// descending confidence, named by the name's translation, or by the name
// itself when it has none in `language`. A name listed twice gives one
// cluster; a label an earlier cluster of the call took gets " 1", " 2", ...
// before " #".
void clusterPhotosByAnnotation(std::vector<std::uint64_t> const& customIds,
                               std::vector<std::string> const& fileUris,
                               std::vector<std::string> const& contentAnnotations,
                               std::uint32_t const& minimumClusterSize, Language const& language,
                               std::uint32_t const& projectId,
                               std::vector<CullingCluster>& clusters);
// One cluster per truncated local capture time, in time order. Uses
// localtime_r: safe on several threads at once.
void clusterPhotosByDate(std::vector<std::uint64_t> const& customIds,
                         std::vector<std::uint32_t> const& timestamps,
                         model::CaptureDateInterval const& interval,
                         std::uint32_t const& minimumClusterSize, Language const& language,
                         std::uint32_t const& projectId, std::vector<CullingCluster>& clusters);
// One cluster per sequence the engine finds, named by its earliest capture
// time; names are unique within the call.
void clusterPhotosBySequence(std::vector<std::uint64_t> const& customIds,
                             std::vector<std::uint32_t> const& timestamps,
                             std::uint32_t const& sequenceThreshold,
                             std::uint32_t const& minimumClusterSize, Language const& language,
                             std::uint32_t const& projectId, std::vector<CullingCluster>& clusters);

// --- Rejection and selection ----------------------------------------------

// The photos to reject by the stored tags of the sharpness, exposure and
// face-attribute taggers, each once, in input order.
std::vector<std::int32_t> rejectPhotos(std::vector<std::uint64_t> const& customIds,
                                       std::vector<std::string> const& fileUris,
                                       model::CullingConfigurationRejections const& rejections);

// The subcollection types forming the scenes; std::runtime_error for an
// unknown value.
std::unordered_set<CullingSubcollectionType> getRelevantSubcollectionTypes(
    model::SmartSelectionRelevantGroupings const& groupings);

// Lists of scenes (sets of file URIs) and face scenes ((file URI, region
// id) sets), as the engine's automatic culling takes them.
using InputCollections = qor::tessiv::api::PerformAutoCullingData::InputCollections;
using InputCollectionsWithRegions =
    qor::tessiv::api::PerformAutoCullingData::InputCollectionsWithRegions;

// One info line describing the engine's input.
void logAutoCullingInput(InputCollections const& inputCollections,
                         std::unordered_set<std::string> const& annotationNames,
                         InputCollectionsWithRegions const& inputCollectionsWithRegions,
                         std::unordered_set<std::string> const& faceAnnotationNames);

// --- Scores no photo carries ------------------------------------------------

// Every annotation name the photos carry, on any region (getAnnotations).
std::unordered_set<std::string> carriedAnnotationNames(std::vector<std::string> const& fileUris);
// The names of `named` that `carried` lacks, in the order of `named`, each
// once. A sort or selection by a score no trained network gives here (the
// appeal rating, the eyes-open scores) goes without it: the caller logs
// them once with logScoresNotCarried.
std::vector<std::string> namesNotCarried(std::vector<std::string> const& named,
                                         std::unordered_set<std::string> const& carried);
// One info line: `prefix` + "no photo carries [<names>]: going on without
// them".
void logScoresNotCarried(std::string_view prefix, std::vector<std::string> const& names);

// The "Selected" cluster: the best photos of each scene of the relevant
// groupings by the engine's automatic culling, rejected photos left out;
// with `replaceExistingSelection` false the photos of an input "Selected"
// cluster are added after them. The criteria no candidate carries are
// logged once (logScoresNotCarried); the scenes that no criterion scores
// keep their quota of photos all the same.
CullingCluster performAutoCullingWithTessivEngine(
    std::vector<CullingCluster> const& clusters,
    model::CullingConfigurationSmartSelection const& smartSelection, bool replaceExistingSelection);

}  // namespace qor::lrplugin::request_handling::request_handler::culling_helper

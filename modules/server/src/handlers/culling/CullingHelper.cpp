// The culling helpers' error type, id and URI lookups, photo lists and
// grouping settings.

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "CullingHelperTexts.hpp"
#include "EngineCall.hpp"
#include "handlers/PluginNames.hpp"
#include "qor/lrplugin/request_handling/request_handler/CullingHelper.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler::culling_helper {

using model::CullingConfigurationGrouping;
using model::VisualSimilarityFeature;

// Copies in the status code, the message that what() returns and the name of the engine function
// that failed.
ErrorWithCode::ErrorWithCode(StatusCodes code, std::string const& message,
                             std::string const& apiFunction)
    : code_(code), message_(message), apiFunction_(apiFunction) {}

ErrorWithCode::~ErrorWithCode() = default;

// The pointer points into message_, so it is valid only while this error object lives.
char const* ErrorWithCode::what() const noexcept { return message_.c_str(); }

// Returns a copy, so the caller may keep it after the error is gone.
std::string ErrorWithCode::apiFunctionName() const { return apiFunction_; }

// Widens each id through int64 first, so a negative id is sign-extended. For example, -1 becomes
// 18446744073709551615, and truncating that back to int32 gives -1 again. Order and duplicates are
// kept.
std::vector<std::uint64_t> photoIdsToCustomIds(std::vector<std::int32_t> const& photoIds) {
  std::vector<std::uint64_t> customIds;
  customIds.reserve(photoIds.size());
  for (std::int32_t const id : photoIds) {
    customIds.push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(id)));
  }
  return customIds;
}

std::map<std::uint64_t, std::string> customIdsToFileUrisMap(
    std::vector<std::uint64_t> const& customIds) {
  // Copied into unsigned long long, the element type the engine request takes. The request asks
  // the engine to treat the ids as custom ids.
  std::vector<unsigned long long> const ids(customIds.begin(), customIds.end());
  auto const result = qor::tessiv::api::getFileUrisByIds(
      qor::tessiv::api::GetFileUrisByIdsData(ids, /*useCustomIds=*/true));
  auto const& fileUris = succeeded(result, texts::kGetFileUrisByIds).fileUris;
  // The map holds one URI per id. If the engine listed an id twice, the range constructor keeps
  // the first entry.
  return {fileUris.begin(), fileUris.end()};
}

// Returns the URIs in the order of customIds, one per entry, so a repeated id yields its URI
// twice. An id the engine did not resolve throws a runtime_error that names it, and no partial
// list is returned.
std::vector<std::string> customIdsToFileUrisVector(std::vector<std::uint64_t> const& customIds) {
  std::map<std::uint64_t, std::string> const byId = customIdsToFileUrisMap(customIds);
  std::vector<std::string> fileUris;
  fileUris.reserve(customIds.size());
  for (std::uint64_t const id : customIds) {
    auto const found = byId.find(id);
    if (found == byId.end()) {
      throw std::runtime_error(texts::noFileUri(id));
    }
    fileUris.push_back(found->second);
  }
  return fileUris;
}

// The region id that stands for the whole image; CullingSelection compares each tag's region
// against it to tell photo tags from face tags.
std::uint64_t getEntireImageRegionId() {
  auto const result = qor::tessiv::api::getEntireImageRegionId();
  return succeeded(result, texts::kGetEntireImageRegionId).id;
}

// Appends each added photo that is not held yet, in added's order, and also drops repeats within
// added. Photos already in the list stay as they are, repeats included. Example: {1, 2} plus {2,
// 3, 3} gives {1, 2, 3}.
void addPhotos(std::vector<std::int32_t>& photos, std::vector<std::int32_t> const& added) {
  if (added.empty()) return;
  std::unordered_set<std::int32_t> held(photos.begin(), photos.end());
  for (std::int32_t const photo : added) {
    if (held.insert(photo).second) photos.push_back(photo);
  }
}

// Erases every occurrence of each removed photo and keeps the order of the rest. An empty removed
// list leaves photos unchanged.
void removePhotos(std::vector<std::int32_t>& photos, std::vector<std::int32_t> const& removed) {
  std::unordered_set<std::int32_t> const gone(removed.begin(), removed.end());
  std::erase_if(photos, [&](std::int32_t photo) { return gone.count(photo) != 0; });
}

// Unions the photos of the admitted clusters in first-seen order, without repeats. An empty types
// list admits every cluster, so {} means all subcollections, not none.
std::vector<std::int32_t> getAllPhotosFromCullingClusters(
    std::vector<CullingCluster> const& clusters,
    std::vector<CullingSubcollectionType> const& types) {
  std::unordered_set<CullingSubcollectionType> const admitted(types.begin(), types.end());
  std::unordered_set<std::int32_t> seen;
  std::vector<std::int32_t> photos;
  for (CullingCluster const& cluster : clusters) {
    if (!admitted.empty() && admitted.count(cluster.subcollectionType()) == 0) continue;
    for (std::int32_t const photo : cluster.photoIds()) {
      if (seen.insert(photo).second) photos.push_back(photo);
    }
  }
  return photos;
}

// Names the enabled groupings in this fixed order. For example, people and sequences give
// "[people, sequences]", and no grouping gives "[]".
std::string groupByToString(CullingConfigurationGrouping const& grouping) {
  std::string text;
  auto const add = [&](bool enabled, char const* name) {
    if (!enabled) return;
    if (!text.empty()) text += ", ";
    text += name;
  };
  add(grouping.groupByPeople(), "people");
  add(grouping.groupByContent(), "content");
  add(grouping.groupByVisualSimilarity(), "visual similarity");
  add(grouping.groupByCaptureDate(), "capture date");
  add(grouping.groupBySequences(), "sequences");
  return "[" + text + "]";
}

// Maps the feature to its extractor's plugin name. A value outside the two handled enumerators
// falls out of the switch and throws.
std::string visualSimilarityFeatureToString(VisualSimilarityFeature const& feature) {
  switch (feature) {
    case VisualSimilarityFeature::SCENE_EMBEDDING:
      return std::string(plugin_names::kSceneEmbeddingExtractor);
    case VisualSimilarityFeature::COLOR_HISTOGRAM:
      return std::string(plugin_names::kColorHistogramExtractor);
  }
  throw std::runtime_error(std::string(texts::kUnknownFeature));
}

// Asks the engine to turn the relative limit into an absolute distance for image clustering with
// the given extractor. toNormalized false selects that direction of conversion.
float convertRelativeToAbsoluteThreshold(float const& relative,
                                         std::string const& featureExtractor) {
  auto const result =
      qor::tessiv::api::convertDistanceLimit(qor::tessiv::api::ConvertDistanceLimitData(
          relative, /*toNormalized=*/false, featureExtractor, /*withBitcodes=*/false,
          qor::tessiv::api::DistanceLimitApplication::IMAGE_CLUSTERING));
  return succeeded(result, texts::kConvertDistanceLimit).distanceLimit;
}

// Picks the relative threshold of the chosen feature and pairs it with that feature's extractor,
// so the other feature's threshold never matters. An unhandled feature throws, as in
// visualSimilarityFeatureToString.
float determineVisualSimilarityClusteringThreshold(CullingConfigurationGrouping const& grouping) {
  switch (grouping.visualSimilarityFeature()) {
    case VisualSimilarityFeature::SCENE_EMBEDDING:
      return convertRelativeToAbsoluteThreshold(
          grouping.sceneEmbeddingThreshold(), std::string(plugin_names::kSceneEmbeddingExtractor));
    case VisualSimilarityFeature::COLOR_HISTOGRAM:
      return convertRelativeToAbsoluteThreshold(
          grouping.colorHistogramThreshold(), std::string(plugin_names::kColorHistogramExtractor));
  }
  throw std::runtime_error(std::string(texts::kUnknownThresholdFeature));
}

// Lists the subcollection types whose stored grouping no longer matches the request, in the order
// visual similarity, people, content, capture date, sequences. Only requested groupings are
// checked, so a grouping that was switched off is never listed. A changed minimum cluster size
// lists every requested grouping.
std::vector<CullingSubcollectionType> findCullingConfigurationDifferences(
    CullingConfigurationGrouping const& stored, CullingConfigurationGrouping const& requested) {
  std::vector<CullingSubcollectionType> differences;
  bool const sizeDiffers = stored.minimumClusterSize() != requested.minimumClusterSize();
  if (requested.groupByVisualSimilarity()) {
    VisualSimilarityFeature const feature = requested.visualSimilarityFeature();
    // Compares only the threshold of the requested feature. Switching from scene embedding to
    // color histogram differs through the feature itself, while an unchanged feature whose unused
    // threshold changed counts as the same.
    bool const same = stored.groupByVisualSimilarity() &&
                      stored.visualSimilarityFeature() == feature &&
                      (feature != VisualSimilarityFeature::SCENE_EMBEDDING ||
                       stored.sceneEmbeddingThreshold() == requested.sceneEmbeddingThreshold()) &&
                      (feature != VisualSimilarityFeature::COLOR_HISTOGRAM ||
                       stored.colorHistogramThreshold() == requested.colorHistogramThreshold()) &&
                      !sizeDiffers;
    if (!same) differences.push_back(CullingSubcollectionType::VISUAL_SIMILARITY);
  }
  if (requested.groupByPeople() &&
      (!stored.groupByPeople() || stored.peopleThreshold() != requested.peopleThreshold() ||
       sizeDiffers)) {
    differences.push_back(CullingSubcollectionType::PEOPLE);
  }
  if (requested.groupByContent()) {
    // Sorted copies make the order of annotations irrelevant: {a, b} equals {b, a}. Repeated names
    // still count, so {a, a} differs from {a}.
    model::AnnotationNames storedNames = stored.contentAnnotations();
    model::AnnotationNames requestedNames = requested.contentAnnotations();
    std::sort(storedNames.begin(), storedNames.end());
    std::sort(requestedNames.begin(), requestedNames.end());
    if (!stored.groupByContent() || sizeDiffers || storedNames != requestedNames) {
      differences.push_back(CullingSubcollectionType::CONTENT);
    }
  }
  if (requested.groupByCaptureDate() &&
      (!stored.groupByCaptureDate() ||
       stored.captureDateInterval() != requested.captureDateInterval() || sizeDiffers)) {
    differences.push_back(CullingSubcollectionType::CAPTURE_DATE);
  }
  if (requested.groupBySequences() &&
      (!stored.groupBySequences() || stored.sequenceThreshold() != requested.sequenceThreshold() ||
       sizeDiffers)) {
    differences.push_back(CullingSubcollectionType::SEQUENCES);
  }
  return differences;
}

}  // namespace qor::lrplugin::request_handling::request_handler::culling_helper

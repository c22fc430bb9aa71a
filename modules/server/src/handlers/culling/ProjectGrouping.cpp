/*
 * Builds the clusters of one grouping kind per call of group(), passing the stored photo lists,
 * settings, languages and project id to the matching culling helper, which appends to the caller's
 * list. Capture date and sequences see only the photos that have a capture time; checkTimestamps
 * filters them once into datedIds_ and datedTimes_, and later calls reuse that result.
 */
#include "ProjectGrouping.hpp"

#include "CullingHandlerTexts.hpp"
#include "EngineCall.hpp"
#include "handlers/PluginNames.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace helper = culling_helper;
namespace localization = utility::localization;
using Type = model::CullingSubcollectionType;

ProjectGrouping::ProjectGrouping(std::vector<std::uint64_t> const& customIds,
                                 std::vector<std::string> const& fileUris,
                                 std::vector<std::uint32_t> const& timestamps,
                                 model::CullingConfigurationGrouping const& grouping,
                                 culling_helper::Language language,
                                 culling_helper::Language annotationLanguage,
                                 std::uint32_t projectId)
    : customIds_(customIds),
      fileUris_(fileUris),
      timestamps_(timestamps),
      grouping_(grouping),
      language_(language),
      annotationLanguage_(annotationLanguage),
      projectId_(projectId) {}

void ProjectGrouping::checkTimestamps() {
  // Only a successful pass sets dated_: when checkLengths throws, nothing is kept and the next
  // call checks again.
  if (dated_) return;
  helper::checkLengths(culling_texts::kTimestampCount, timestamps_.size(), customIds_.size());
  for (std::size_t i = 0; i < customIds_.size(); ++i) {
    // A zero time drops the photo from date and sequence clusters: ids {5,6,7} with times
    // {100,0,300} give datedIds_ {5,7} and datedTimes_ {100,300}, still index-aligned.
    if (timestamps_[i] == 0) continue;
    datedIds_.push_back(customIds_[i]);
    datedTimes_.push_back(timestamps_[i]);
  }
  dated_ = true;
}

void ProjectGrouping::group(Type type, std::vector<model::CullingCluster>& clusters) {
  // Every kind of grouping gets the same minimum cluster size.
  std::uint32_t const minimum = grouping_.minimumClusterSize();
  switch (type) {
    case Type::VISUAL_SIMILARITY:
      helper::clusterPhotosWithTessivEngine(
          customIds_, std::string(plugin_names::kWholeImageSegmenter),
          helper::visualSimilarityFeatureToString(grouping_.visualSimilarityFeature()),
          helper::determineVisualSimilarityClusteringThreshold(grouping_),
          localization::localize(localization::LocalizedStringIdentifier::GROUP, language_), type,
          minimum, /*withRegions=*/false, /*sortByRegionSize=*/false, projectId_, clusters);
      break;
    case Type::PEOPLE:
      // People clusters take face regions, sorted by region size, where visual similarity takes
      // whole images; the relative people threshold is converted against the identity extractor.
      helper::clusterPhotosWithTessivEngine(
          customIds_, std::string(plugin_names::kFaceRegionSegmenter),
          std::string(plugin_names::kFaceIdentityExtractor),
          helper::convertRelativeToAbsoluteThreshold(
              grouping_.peopleThreshold(),
              std::string((std::string(plugin_names::kFaceIdentityExtractor)))),
          localization::localize(localization::LocalizedStringIdentifier::PERSON, language_), type,
          minimum, /*withRegions=*/true, /*sortByRegionSize=*/true, projectId_, clusters);
      break;
    case Type::CONTENT:
      // Content clusters alone need the file URIs, and name their clusters in annotationLanguage_
      // instead of language_.
      helper::clusterPhotosByAnnotation(customIds_, fileUris_, grouping_.contentAnnotations(),
                                        minimum, annotationLanguage_, projectId_, clusters);
      break;
    case Type::CAPTURE_DATE:
      checkTimestamps();
      helper::clusterPhotosByDate(datedIds_, datedTimes_, grouping_.captureDateInterval(), minimum,
                                  language_, projectId_, clusters);
      break;
    case Type::SEQUENCES:
      checkTimestamps();
      helper::clusterPhotosBySequence(datedIds_, datedTimes_, grouping_.sequenceThreshold(),
                                      minimum, language_, projectId_, clusters);
      break;
    default:
      break;
  }
}

}  // namespace qor::lrplugin::request_handling::request_handler

/*
 * Looks up a feature type's thresholds and builds the images reply from an overall result and the
 * per-feature results. Each photo is named by the first file URI seen for its image id across all
 * lists, and its thumbnail is added at most once.
 */
#include "SearchRoutines.hpp"

#include <deque>
#include <unordered_map>

#include "QueryTexts.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

utility::FeatureThresholds const& _getFeatureThresholds(FeatureThresholdsMap const& thresholds,
                                                        std::string const& featureType) {
  auto const found = thresholds.find(featureType);
  if (found == thresholds.end()) {
    throw error_handling::TessivException(error_handling::INVALID_ARGUMENT,
                                          texts::thresholdsMissing(featureType));
  }
  // The returned reference points into the map and stays valid only as long as that entry does.
  return found->second;
}

std::unique_ptr<messages::ImagesReply> _composeImagesReply(
    database::operations::RetrievalResult const& overall, FeatureResults const& perFeature,
    unsigned int limit, bool withThumbnails, CustomIdsByFileUri const& customIds) {
  std::unordered_map<unsigned long long, std::string> seen;
  std::deque<Thumbnail> thumbnails;
  auto const listOf = [&](database::operations::RetrievalResult const& result) {
    messages::ImagesReply::ImageResults list;
    for (auto const& [imageId, score, fileUri, customId, regionId, thumbnail, features] :
         result.elements()) {
      // The size is checked before each row, so a limit of 0 gives empty lists, and a limit of 2
      // over three rows keeps the first two.
      if (list.size() == limit) break;
      // seen spans every list, so a photo met again takes the URI first recorded for its id and
      // adds no second thumbnail.
      auto const [recorded, isNew] = seen.try_emplace(imageId, fileUri);
      if (isNew && withThumbnails) thumbnails.push_back(thumbnail);
      list.emplace_back(RegisteredImage(recorded->second), static_cast<double>(score));
    }
    return list;
  };
  auto reply = std::make_unique<messages::ImagesReply>(listOf(overall));
  for (auto const& [featureType, result] : perFeature) {
    reply->addSpecificFeatureList(featureType, listOf(result));
  }
  if (withThumbnails) {
    // Thumbnails are added in the order in which their photos were first seen.
    for (Thumbnail const& thumbnail : thumbnails) reply->addThumbnail(thumbnail);
  }
  for (auto const& pair : customIds) reply->addCustomId(pair);
  return reply;
}

}  // namespace qor::tessiv::engine

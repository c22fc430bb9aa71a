// Composition of the search, clustering, duplicate and task replies.

#include <map>
#include <string>
#include <utility>

#include "ApiTexts.hpp"
#include "CompositionSupport.hpp"
#include "qor/tessiv/api/ApiResponseComposer.hpp"
#include "qor/tessiv/engine/messages/AllReplies.hpp"

namespace qor::tessiv::api {

namespace msg = engine::messages;
using composition::poolWith;
using Pool = ApiResponseComposer::Pool;

namespace {

ImagesResult::Ranking _ranking(msg::ImagesReply::ImageResults const& results) {
  ImagesResult::Ranking ranking;
  ranking.reserve(results.size());
  for (engine::ImageResult const& result : results) {
    ranking.emplace_back(result.registeredImage().fileUri(), result.similarityValue());
  }
  return ranking;
}

}  // namespace

// "overallList" always, then one ranking per feature type (first kept, so a
// feature type named "overallList" cannot replace the overall ranking);
// thumbnails and custom ids only when the reply has them.
Pool ApiResponseComposer::composeResponse(msg::ImagesReply const& reply) const {
  ImagesResult::ResultLists lists;
  lists.emplace(texts::kOverallList, _ranking(reply.overallList()));
  for (auto const& [featureType, results] : reply.specificFeatureLists()) {
    if (!lists.contains(featureType)) lists.emplace(featureType, _ranking(results));
  }
  ThumbnailsByFileUri thumbnails;
  if (reply.hasThumbnail()) thumbnails = composition::thumbnailsOf(reply.thumbnails());
  CustomIdsByFileUri customIds;
  if (reply.hasCustomIds()) customIds = reply.customIds();
  return poolWith<ImagesResult>(std::move(lists), std::move(thumbnails), std::move(customIds));
}

Pool ApiResponseComposer::composeResponse(msg::DistanceLimitReply const& reply) const {
  return poolWith<DistanceLimitResult>(reply.distanceLimit(), reply.distanceLimitNormalized());
}

Pool ApiResponseComposer::composeResponse(msg::ImageClusteringReply const& reply) const {
  return poolWith<ImageClusteringResult>(reply.clustersFileUri(), reply.clustersCustomId());
}

// Groups keep their order and their empty members; the custom id is taken as
// the reply holds it.
Pool ApiResponseComposer::composeResponse(msg::DuplicateImagesReply const& reply) const {
  DuplicateImagesResult::Clusters clusters;
  clusters.reserve(reply.duplicateClusters().size());
  for (auto const& cluster : reply.duplicateClusters()) {
    auto& members = clusters.emplace_back();
    members.reserve(cluster.size());
    for (engine::DuplicateImageResult const& member : cluster) {
      members.emplace_back(member.registeredImage().customId(), member.similarityValue(),
                           member.fromSource(), member.fromDestination());
    }
  }
  return poolWith<DuplicateImagesResult>(
      std::move(clusters),
      composition::statusesOf<msg::DuplicateImagesReply::StatusById, unsigned long long>(
          reply.imageErrors()));
}

Pool ApiResponseComposer::composeResponse(msg::AsyncTaskIdReply const& reply) const {
  return poolWith<AsyncTaskIdResult>(reply.taskId());
}

// The engine's task states as the API's, by a fixed table.
Pool ApiResponseComposer::composeResponse(msg::AsyncTaskStatusReply const& reply) const {
  using engine::AsyncTaskStatus;
  static std::map<AsyncTaskStatus, api::AsyncTaskStatus> const table{
      {AsyncTaskStatus::CREATED, api::AsyncTaskStatus::CREATED},
      {AsyncTaskStatus::RUNNING, api::AsyncTaskStatus::RUNNING},
      {AsyncTaskStatus::FINISHED, api::AsyncTaskStatus::FINISHED},
      {AsyncTaskStatus::CANCELED, api::AsyncTaskStatus::CANCELED}};
  auto const found = table.find(reply.status());
  if (found == table.end()) {
    throw error_handling::TessivException(error_handling::INTERNAL_ERROR,
                                          std::string(texts::kTaskStatusUnknown));
  }
  return poolWith<AsyncTaskStatusResult>(found->second, reply.progress());
}

}  // namespace qor::tessiv::api

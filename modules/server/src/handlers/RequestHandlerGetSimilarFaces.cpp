/*
 * Finds photos whose faces resemble faces on example photos. It maps the conjunction code to AND
 * or OR and collects region ids per example photo, either given by the client or looked up as
 * frontal faces. These go to getSimilarFaces together with filter tags, search tags and a photo
 * filter. With AND the reply is one group from the overall result list. With OR the reply holds
 * one group per example face, and every requested face must have its own list.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetSimilarFaces.hpp"

#include <set>

#include "CommonRequestsTexts.hpp"
#include "PluginNames.hpp"
#include "SearchHandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/lrplugin/request_handling/responses/SimilarFacesResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

namespace {

using qor::tessiv::error_handling::StatusCodes;

// Engine codes whose failures the engine's own answer explains enough.
std::set<StatusCodes> const _quietCodes = {StatusCodes::REGION_FEATURES_MISSING,
                                           StatusCodes::TOO_MANY_EXAMPLE_FACES,
                                           StatusCodes::DATABASE_BUSY};

}  // namespace

std::unique_ptr<BaseResponse> RequestHandlerGetSimilarFaces::handleRequest(
    GetSimilarFacesRequest const& request) {
  checkInitialized();
  // Conjunction 1 means AND and 2 means OR; any other code is a BAD_REQUEST.
  api::SimilarFacesConjunction conjunction{};
  if (request.conjunction() == 1) {
    conjunction = api::SimilarFacesConjunction::AND;
  } else if (request.conjunction() == 2) {
    conjunction = api::SimilarFacesConjunction::OR;
  } else {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kConjunctionUnknown,
                     std::to_string(request.conjunction()));
    return errorResponse(request, protocol_error::BAD_REQUEST);
  }
  std::optional<float> const distanceLimit = engineDistanceLimit(request.distanceLimit());
  if (!distanceLimit) return badDistanceLimitResponse(request, getName());
  api::GetSimilarFacesData::RegionIdsByCustomId regions;
  for (int const photoId : request.examplePhotoIds()) {
    auto const customId = customIdOf(photoId);
    // Duplicate example ids are handled once, and the first occurrence wins.
    if (regions.count(customId) != 0) continue;
    std::vector<unsigned long long> regionIds;
    // Region ids supplied by the client take precedence; only photos without them are searched for
    // frontal faces.
    auto const given = request.regionIdsByPhoto().find(photoId);
    if (given != request.regionIdsByPhoto().end()) {
      regionIds = customIdsOf(given->second);
    } else {
      try {
        for (auto const& [regionId, rect] : common_requests::getFrontalFaceRegions(customId)) {
          regionIds.push_back(regionId);
        }
      } catch (common_requests::TessivApiUsageException const& error) {
        return common_requests::createErrorResponse(error.statusCode(), error.description(),
                                                    request, getName(), texts::kApiGetRegions);
      }
    }
    // Every unique example gets an entry, even one with no regions.
    regions.emplace(customId, std::move(regionIds));
  }
  // This can only be empty when no example photo was given.
  if (regions.empty()) return errorResponse(request, protocol_error::FEATURES_MISSING);

  // Filter tags are always joined by AND, while the search tags follow tagMode and take excluded
  // tags. The example ids are passed both as a list and as the keys of regions.
  auto const found = api::getSimilarFaces(api::GetSimilarFacesData(
      request.limit(), *distanceLimit, conjunction, /*getThumbnail=*/false,
      /*getCustomId=*/true, std::string(plugin_names::kFaceRegionSegmenter),
      std::string(plugin_names::kFaceIdentityExtractor), customIdsOf(request.examplePhotoIds()),
      regions,
      api::AnnotationTerm::createFromAnnotations(
          request.filterTags(), /*annotationsJoinedByOr=*/false, {}, /*excludedJoinedByOr=*/false),
      api::AnnotationTerm::createFromAnnotations(request.tags(), request.tagMode() == 1,
                                                 request.excludedTags(),
                                                 /*excludedJoinedByOr=*/false),
      customIdsOf(request.photoIds())));
  if (found->status.statusCode != 0) {
    return loggedEngineError(request, found->status, getName(), texts::kSimilarFacesCustomId,
                             texts::kApiGetSimilarFaces, "handleRequest", _quietCodes);
  }
  // No custom ids in the result counts as no match, and this is checked before either result shape
  // is read.
  if (found->customIds.empty()) return errorResponse(request, protocol_error::NOTHING_FOUND);

  SimilarFacesResponse::Faces faces;
  std::vector<std::vector<int>> groups;
  // The AND reply has an empty faces list and exactly one group.
  if (conjunction == api::SimilarFacesConjunction::AND) {
    if (found->overallResultList.empty()) {
      detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kFoundNoSimilarFaces);
      return errorResponse(request, protocol_error::NOTHING_FOUND);
    }
    groups.push_back(photoIdsOf(found->overallResultList, found->customIds));
    return respond<SimilarFacesResponse>(request, faces, groups);
  }
  auto const& lists = found->registeredImageResultListsCustomId;
  if (lists.empty()) {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kFoundNoSimilarFaces);
    return errorResponse(request, protocol_error::NOTHING_FOUND);
  }
  // Each requested example face must have its own result list keyed by (custom id, region id). A
  // missing list is an unexpected error, not an empty match.
  for (auto const& [customId, regionIds] : regions) {
    for (unsigned long long const regionId : regionIds) {
      if (lists.count({customId, regionId}) == 0) {
        detail::logError(getName().c_str(), "handleRequest", __LINE__,
                         texts::kReferenceListMissing);
        return errorResponse(request, protocol_error::UNEXPECTED_ERROR);
      }
    }
  }
  // Faces and groups are appended together, so groups[i] belongs to faces[i]; both key parts are
  // narrowed to int.
  for (auto const& [key, matches] : lists) {
    faces.emplace_back(static_cast<int>(key.first), static_cast<int>(key.second));
    groups.push_back(photoIdsOf(matches, found->customIds));
  }
  return respond<SimilarFacesResponse>(request, faces, groups);
}

}  // namespace qor::lrplugin::request_handling::request_handler

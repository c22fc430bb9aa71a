/*
 * Shared steps for the search and duplicate handlers. They map plugin photo ids to the engine's
 * custom ids, check and convert request values (distance limits, group shapes, capture times), and
 * look up a photo's registered file URI. They also turn engine results or failing statuses into
 * responses. A function that can fail gives either a response to send at once or data to go on
 * with. registeredPhoto carries both, with a null response on success. Only
 * DUPLICATE_SEARCH_THREAD_COUNT outlives a call, computed once from the usable processor count.
 */
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"

#include <algorithm>
#include <cmath>

#include "HandlerTexts.hpp"
#include "SearchHandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/independent/DatabaseFiles.hpp"
#include "qor/independent/Processors.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/responses/AsyncTaskIdResponse.hpp"
#include "qor/lrplugin/request_handling/responses/PhotosResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"
#include "qor/tessiv/api/data/ApiUtils.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

// Maps each plugin photo id through customIdOf in order, so ids[i] always belongs to photoIds[i];
// an empty input gives an empty vector.
std::vector<unsigned long long> customIdsOf(std::vector<int> const& photoIds) {
  std::vector<unsigned long long> ids;
  ids.reserve(photoIds.size());
  for (int const id : photoIds) {
    ids.push_back(customIdOf(id));
  }
  return ids;
}

// NaN gives nullopt, so the caller can tell an unusable limit apart; positive infinity becomes
// NO_DISTANCE_LIMIT; every other value, negative infinity included, passes through unchanged.
// Example: INFINITY gives NO_DISTANCE_LIMIT, 0.5f gives 0.5f.
std::optional<float> engineDistanceLimit(float requested) {
  if (std::isnan(requested)) return std::nullopt;
  return std::isinf(requested) && requested > 0 ? NO_DISTANCE_LIMIT : requested;
}

// Logs the NaN-limit text under the caller's scope and answers BAD_REQUEST; the logged line is
// this helper's own, not the caller's.
std::unique_ptr<BaseResponse> badDistanceLimitResponse(BaseRequest const& request,
                                                       std::string const& scope) {
  detail::logError(scope.c_str(), "handleRequest", __LINE__, texts::kDistanceLimitNan);
  return errorResponse(request, protocol_error::BAD_REQUEST);
}

// Asks the engine for one photo's stored URI by custom id. A failing status is translated into its
// error response. A success without the id means the photo was never registered and answers
// PHOTO_NOT_REGISTERED. On success the URI comes back with a null response, so the response
// pointer must be tested before the URI is used.
RegisteredPhoto registeredPhoto(BaseRequest const& request, int photoId, std::string const& scope) {
  unsigned long long const customId = customIdOf(photoId);
  auto const uris =
      api::getFileUrisByIds(api::GetFileUrisByIdsData({customId}, /*useCustomIds=*/true));
  // A nonzero status code is a failure; the URI map is not read then.
  if (uris->status.statusCode != 0) {
    detail::logError(scope.c_str(), "handleRequest", __LINE__, texts::kFileUrisByIds,
                     uris->status.description);
    return {{},
            common_requests::createErrorResponse(uris->status, request, scope,
                                                 texts::kApiGetFileUrisByIds)};
  }
  // The map is keyed by custom id, so it is searched with customId, not photoId.
  auto const found = uris->fileUris.find(customId);
  if (found == uris->fileUris.end()) {
    detail::logError(scope.c_str(), "handleRequest", __LINE__, texts::kPhotoNotInitialized,
                     std::to_string(photoId));
    return {{}, errorResponse(request, protocol_error::PHOTO_NOT_REGISTERED)};
  }
  return {found->second, nullptr};
}

// An absent result list is logged and answered NOTHING_FOUND; an empty ranking gets the same
// answer without a log line.
std::unique_ptr<BaseResponse> firstListResponse(BaseRequest const& request,
                                                api::ImagesResult const& result,
                                                std::string const& scope) {
  if (result.resultLists.empty()) {
    detail::logError(scope.c_str(), "handleRequest", __LINE__, texts::kNoResultList);
    return errorResponse(request, protocol_error::NOTHING_FOUND);
  }
  // Only the list at begin() is read and its name is unused; photoIdsOf turns the ranking back
  // into plugin ids through the result's custom-id table.
  auto const& [name, ranking] = *result.resultLists.begin();
  if (ranking.empty()) return errorResponse(request, protocol_error::NOTHING_FOUND);
  return respond<PhotosResponse>(request, photoIdsOf(ranking, result.customIds));
}

// Returns an empty string when the shapes agree, otherwise the first mismatch: a differing group
// count, else the lowest index whose sizes differ. Example: groups {{1,2},{3}} against paths
// {{a,b},{c,d}} reports index 1.
std::string groupShapeMismatch(std::vector<std::vector<int>> const& groups,
                               std::vector<std::vector<std::string>> const& paths,
                               std::string const& pathsName) {
  if (groups.size() != paths.size()) {
    return texts::groupsMismatch(pathsName);
  }
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].size() != paths[i].size()) {
      return texts::groupMismatch(i, pathsName);
    }
  }
  return {};
}

// Every member gets score 1.0 with neither the source nor the destination flag. paths[i][k] is
// read without bounds checks, so groups and paths must already have one shape, as
// groupShapeMismatch checks. A photo in two groups keeps the URI of its first occurrence because
// try_emplace never overwrites.
EngineGroups engineGroups(std::vector<std::vector<int>> const& groups,
                          std::vector<std::vector<std::string>> const& paths) {
  EngineGroups made;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    api::DuplicateGroup group;
    for (std::size_t k = 0; k < groups[i].size(); ++k) {
      auto const id = customIdOf(groups[i][k]);
      group.emplace_back(id, 1.0, /*fromSource=*/false, /*fromDestination=*/false);
      made.fileUris.try_emplace(id, photoFileUri(paths[i][k]));
    }
    made.clusters.push_back(std::move(group));
  }
  return made;
}

// timestamps[j] belongs to the j-th id of the search photos followed by the source photos. No
// timestamps gives no capture times. Otherwise at() throws std::out_of_range when there are fewer
// timestamps than photos. A zero time is dropped unless keepZero is set, and a repeated id keeps
// its first time. Example: search {7}, source {8,9}, timestamps {100,0,300}, keepZero false gives
// times for 7 and 9 only.
api::CaptureTimes captureTimes(std::vector<int> const& searchPhotos,
                               std::vector<int> const& sourcePhotos,
                               std::vector<std::uint32_t> const& timestamps, bool keepZero) {
  api::CaptureTimes times;
  if (timestamps.empty()) return times;
  std::size_t index = 0;
  for (auto const* photos : {&searchPhotos, &sourcePhotos}) {
    for (int const id : *photos) {
      std::uint32_t const time = timestamps.at(index++);
      if (time == 0 && !keepZero) continue;
      times.try_emplace(customIdOf(id), static_cast<std::int64_t>(time));
    }
  }
  return times;
}

std::unique_ptr<BaseResponse> loggedEngineError(
    BaseRequest const& request, api::StatusResult const& status, std::string const& scope,
    std::string_view middle, std::string_view function, std::string_view caller,
    std::set<qor::tessiv::error_handling::StatusCodes> const& quietCodes) {
  // Codes in quietCodes are answered without a log line; the others are logged under caller, with
  // middle joined before the engine's description.
  if (quietCodes.count(status.statusCode) == 0) {
    detail::logError(scope, caller, __LINE__,
                     texts::callerError(caller, static_cast<std::int32_t>(status.statusCode)),
                     joined(middle, status.description));
  }
  return common_requests::createErrorResponse(status, request, scope, function);
}

std::unique_ptr<BaseResponse> taskIdResponse(BaseRequest const& request,
                                             api::AsyncTaskIdResult const& started,
                                             std::string const& scope, std::string_view middle,
                                             std::string_view function) {
  if (started.status.statusCode != 0) {
    // Relies on loggedEngineError's default caller and quiet codes.
    return loggedEngineError(request, started.status, scope, middle, function);
  }
  // The engine's task id is narrowed to 32 bits for the response.
  return respond<AsyncTaskIdResponse>(request, static_cast<std::uint32_t>(started.taskId));
}

unsigned int duplicateSearchThreadCount(unsigned int hardwareThreads) {
  // Leaves one thread free but never goes below one: 8 gives 7, while 1 and 0 both give 1 because
  // of the floor of 2 before subtracting.
  return std::max(hardwareThreads, 2U) - 1;
}

// Computed once during static initialisation, so later changes in usable processors have no
// effect.
unsigned int const DUPLICATE_SEARCH_THREAD_COUNT =
    duplicateSearchThreadCount(qor::independent::usableProcessors());

bool namesLiveDatabase(Status const& status, std::string const& path) {
  // True when path is the live file of the engine's or the server's database named in status; an
  // empty name is skipped, so an unset database never matches.
  for (std::string const* database : {&status.engineDatabaseFile(), &status.serverDatabaseFile()}) {
    if (!database->empty() && qor::independent::isLiveDatabaseFile(*database, path)) return true;
  }
  return false;
}

}  // namespace qor::lrplugin::request_handling::request_handler

#pragma once

// What the search, duplicate and maintenance handlers share: photo ids
// widened for the engine and engine rankings cut back to photo ids, the
// answer built from the first result list, the duplicate groups a client
// sends with one path per photo, capture times by photo, the thread count of
// duplicate searches, and the test whether a path names a live database
// file. Stateless; any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "qor/lrplugin/Status.hpp"
#include "qor/lrplugin/request_handling/BaseRequest.hpp"
#include "qor/lrplugin/request_handling/BaseResponse.hpp"
#include "qor/tessiv/api/ApiResults.hpp"
#include "qor/tessiv/api/data/TaskRequestData.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// The photo ids widened with their sign, in order.
std::vector<unsigned long long> customIdsOf(std::vector<int> const& photoIds);

// The engine's "no distance limit": any negative limit is one.
inline constexpr float NO_DISTANCE_LIMIT = -1.0F;

// A request's distance limit as the engine takes it: +inf, which passes
// every photo, becomes NO_DISTANCE_LIMIT; any other number stays as it is.
// NaN, which no search can apply, gives nothing.
std::optional<float> engineDistanceLimit(float requested);

// The answer to a request whose distance limit is NaN: ErrorResponse 3,
// after the line "handleRequest: distance limit is not a number" to "err"
// behind the prefix of `scope`.
std::unique_ptr<BaseResponse> badDistanceLimitResponse(BaseRequest const& request,
                                                       std::string const& scope);

// The custom ids (low 32 bits) of the file URIs of `ranked` (a ranking or
// face matches: the file URI first in each entry), in order; URIs without a
// custom id are left out.
template <class Ranked>
std::vector<int> photoIdsOf(Ranked const& ranked,
                            qor::tessiv::api::CustomIdsByFileUri const& customIds) {
  std::vector<int> photoIds;
  for (auto const& entry : ranked) {
    auto const found = customIds.find(std::get<0>(entry));
    if (found != customIds.end()) photoIds.push_back(static_cast<int>(found->second));
  }
  return photoIds;
}

// The file URI under which the engine holds the photo `photoId`, or the
// answer to `request` when it holds none or cannot tell: ErrorResponse 103
// after the line "getFileUrisByIds: Photo not initialized: customId <id>",
// or the engine's failure through createErrorResponse naming
// getFileUrisByIds after the line "getFileUrisByIds: <description>"; the
// lines to "err" behind the prefix of `scope`.
struct RegisteredPhoto {
  std::string fileUri;
  std::unique_ptr<BaseResponse> refusal;
};
RegisteredPhoto registeredPhoto(BaseRequest const& request, int photoId, std::string const& scope);

// The answer of a successful ranked search: ErrorResponse 102 when the
// result holds no list (logged for `scope`) or its first list by name is
// empty, else PhotosResponse with that list's photo ids.
std::unique_ptr<BaseResponse> firstListResponse(BaseRequest const& request,
                                                qor::tessiv::api::ImagesResult const& result,
                                                std::string const& scope);

// The log text of the first shape mismatch between groups of photo ids and
// their paths ("handleRequest: searchPhotos.size() != <name>.size()", then
// per group "handleRequest: searchPhotos[i].size() != <name>[i].size()"), or
// empty when the shapes agree.
std::string groupShapeMismatch(std::vector<std::vector<int>> const& groups,
                               std::vector<std::vector<std::string>> const& paths,
                               std::string const& pathsName);

// The groups as the engine takes them (similarity 1, from neither set) and
// the file URI of every photo from its path; a photo named twice keeps its
// first URI. The shapes must agree.
struct EngineGroups {
  qor::tessiv::api::DuplicateClusters clusters;
  std::unordered_map<unsigned long long, std::string> fileUris;
};
EngineGroups engineGroups(std::vector<std::vector<int>> const& groups,
                          std::vector<std::vector<std::string>> const& paths);

// Capture times by photo: `timestamps` walked along `searchPhotos` then
// `sourcePhotos`; a photo named twice keeps its first time; times of 0 are
// left out unless `keepZero`. Empty `timestamps` gives an empty map; the
// lengths must agree otherwise.
qor::tessiv::api::CaptureTimes captureTimes(std::vector<int> const& searchPhotos,
                                            std::vector<int> const& sourcePhotos,
                                            std::vector<std::uint32_t> const& timestamps,
                                            bool keepZero);

// The answer to an engine failure `status` of `scope`'s request: the line
// "<caller>: error <code><middle><description>" to "err" behind the prefix
// of `scope`::`caller` (no line for a code in `quietCodes`), then
// common_requests::createErrorResponse naming `function`.
std::unique_ptr<BaseResponse> loggedEngineError(
    BaseRequest const& request, qor::tessiv::api::StatusResult const& status,
    std::string const& scope, std::string_view middle, std::string_view function,
    std::string_view caller = "handleRequest",
    std::set<qor::tessiv::error_handling::StatusCodes> const& quietCodes = {});

// The answer to a task start: AsyncTaskIdResponse with the low 32 bits of the
// task id, or loggedEngineError.
std::unique_ptr<BaseResponse> taskIdResponse(BaseRequest const& request,
                                             qor::tessiv::api::AsyncTaskIdResult const& started,
                                             std::string const& scope, std::string_view middle,
                                             std::string_view function);

// Threads a duplicate search may use: max(hardware threads, 2) - 1.
unsigned int duplicateSearchThreadCount(unsigned int hardwareThreads);
extern unsigned int const DUPLICATE_SEARCH_THREAD_COUNT;

// Whether `path` names either live database of `status` or one of its
// "-wal", "-shm" and "-journal" companions (canonical paths).
bool namesLiveDatabase(Status const& status, std::string const& path);

}  // namespace qor::lrplugin::request_handling::request_handler

#pragma once

// What the photo batch handlers share: the engine's view of a request's
// photo (custom id, orientation, load options), the thread limit of a batch,
// the reading of the engine's per-photo status, and the test whether a
// photo still lacks the extended analysis. Stateless; callable from any
// thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qor/lrplugin/UninitializedPhoto.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseRecords.hpp"
#include "qor/tessiv/api/data/ApiTypes.hpp"
#include "qor/tessiv/api/data/ApiUtils.hpp"
#include "qor/tessiv/api/results/StatusResult.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// The engine's status of a photo analysed only in part (some plug-ins
// skipped it).
inline constexpr std::uint32_t REGISTERED_PARTIALLY = 112;

// The engine's custom id of a protocol photo id: widened with its sign.
inline unsigned long long customIdOf(int photoId) {
  return static_cast<unsigned long long>(static_cast<long long>(photoId));
}

// The orientation handed to the engine: 0 when ignoreExifOrientation is set
// or exifOrientation lies outside 1..8, else exifOrientation.
qor::tessiv::api::ExifOrientation engineOrientation(UninitializedPhoto const& photo);
// (engineOrientation, convertToGrayscale).
qor::tessiv::api::ImageProperties imagePropertiesOf(UninitializedPhoto const& photo);

// The reduced limit of photos in analysis at once for `hardwareThreads`
// threads: (h - 1) / 2 while h - 1, taken unsigned, is below 12, else 6; so
// 0 (no limit) for 1 or 2 threads and 6 when the system reports none.
std::uint32_t reducedThreadLimit(std::uint32_t hardwareThreads);
// The limit of a batch: the reduced limit of this machine with
// `limitParallelism`, else 0 (no limit).
std::uint32_t batchLimit(bool limitParallelism);

// The result of `photoId` from the engine's per-photo status: 0 success;
// 112 success registered partially; any other code translated (and logged)
// with `context` and `function`.
PhotoAnalysisResult photoOutcome(int photoId, qor::tessiv::api::StatusResult const& status,
                                 std::string const& context, std::string const& function);

// The engine's status of `photoId` in a batch call's answer (overall status,
// statuses by custom id), or the photo's failed result: the overall code
// translated with `context` and `function`, or 1 when the answer holds no
// status for the photo (`missing` logged).
struct PhotoStatus {
  std::optional<PhotoAnalysisResult> failed;
  qor::tessiv::api::StatusResult const* status = nullptr;
};
PhotoStatus photoStatusOf(
    int photoId, qor::tessiv::api::StatusResult const& overall,
    std::map<unsigned long long, qor::tessiv::api::StatusResult> const& statuses,
    std::string_view context, std::string_view function, std::string_view missing);

// Whether the registered photo `fileUri` still lacks the extended analysis,
// read from its stored tags: every photo lacks it while it has no
// "BlurLevelTagger" or no "BrightnessTagger" results, and a photo with a
// frontal face of "PortraitTagger" also while it has no "FullSizeTagger"
// results. A tagger that skipped the photo (too small for it) is recorded
// with the photo and counts as done. False on any failure (engine failures
// are translated and logged, exceptions logged, behind `callerName`).
bool photoNeedsExtendedAnalysis(std::string const& fileUri, std::string const& callerName);

// The file URI of a photo path from a request, made absolute (against the
// working folder) and lexically normal first, so that "p.jpg", "./p.jpg",
// "/d/x/../p.jpg" and "/d/p.jpg" name one photo, as the file system does.
std::string photoFileUri(std::string const& path);

// How many photos photosNeedExtendedAnalysis reads with one engine call.
inline constexpr std::size_t EXTENDED_ANALYSIS_CHUNK = 500;

// photoNeedsExtendedAnalysis of each file URI, in order, reading the stored
// tags of up to EXTENDED_ANALYSIS_CHUNK photos with one engine call; a chunk
// whose call fails is read again photo by photo, so the answers and the
// logged failures are those of one call per photo.
std::vector<bool> photosNeedExtendedAnalysis(std::vector<std::string> const& fileUris,
                                             std::string const& callerName);

}  // namespace qor::lrplugin::request_handling::request_handler

/*
 * Holds the culling helpers' fixed texts as constexpr string_view constants, plus three inline
 * functions for texts with values. Each engine call passes its function name here to succeeded.
 * The rejection tag names serve as the rule names in CullingRejection, and the selection texts are
 * joined into CullingSelection's log lines. Spaces and punctuation at the ends are part of the
 * texts, because values are concatenated onto them.
 */
#pragma once

// Every fixed text of the culling helpers, word for word: the plug-in, the
// handlers' error responses and the logs match on them. A text with values
// is a function returning it whole.

#include <cstddef>
#include <string>
#include <string_view>

#include "Joined.hpp"

namespace qor::lrplugin::request_handling::request_handler::culling_helper::texts {

// clang-format off
// Engine functions named in ErrorWithCode.
inline constexpr std::string_view kApi                       = "qor::tessiv::api::";
// These are bare function names; kApi holds the namespace qualifier separately.
inline constexpr std::string_view kGetFileUrisByIds          = "getFileUrisByIds";
inline constexpr std::string_view kGetEntireImageRegionId    = "getEntireImageRegionId";
inline constexpr std::string_view kConvertDistanceLimit      = "convertDistanceLimit";
inline constexpr std::string_view kClusterImages             = "clusterImages";
inline constexpr std::string_view kGetAnnotations            = "getAnnotations";
inline constexpr std::string_view kClusterTimestamps         = "clusterTimestamps";
inline constexpr std::string_view kGetRecommendedTags        = "getRecommendedTags";
inline constexpr std::string_view kPerformAutoCulling        = "performAutoCulling";

// Lookups and settings.
inline constexpr std::string_view kUnknownFeature            = "culling_helper::visualSimilarityFeatureToString: Unknown VisualSimilarityFeature";
inline constexpr std::string_view kUnknownThresholdFeature   = "determineVisualSimilarityClusteringThreshold: unknown VisualSimilarityFeature";
inline constexpr std::string_view kUnknownGroupings          = "culling_helper::getRelevantSubcollectionTypes: Unknown SmartSelectionRelevantGroupings";

// Groupings.
inline constexpr std::string_view kFileUriCount              = "Number of fileUris does not match number of CustomIds (";
inline constexpr std::string_view kTimestampCount            = "Number of timestamps does not match number of CustomIds (";
inline constexpr std::string_view kCountSeparator            = " VS ";
inline constexpr std::string_view kLocaltimeFailed           = "Failed to convert timestamp using localtime.";
inline constexpr std::string_view kBufferTooSmall            = "Failed to convert timestamp: Buffer too small";
inline constexpr std::string_view kProjectMark               = " #";
inline constexpr std::string_view kLabelSeparator            = " - ";

// Rejection: the tags read from the taggers' stored results.
inline constexpr std::string_view kSharpness                 = "sharpness";
inline constexpr std::string_view kAllEyesClosed             = "all_eyes_closed";
inline constexpr std::string_view kOverexposed               = "overexposed";
inline constexpr std::string_view kUnderexposed              = "underexposed";

// Selection.
inline constexpr std::string_view kSelectionPrefix           = "CullingHelper: performAutoCullingWithTessivEngine: ";
// A complete line that already contains kSelectionPrefix, so it is logged without adding the
// prefix again.
inline constexpr std::string_view kNoSelectionInput          = "CullingHelper: performAutoCullingWithTessivEngine: No input collections or annotations available.";
inline constexpr std::string_view kLogInputCollections       = "#inputCollections: ";
inline constexpr std::string_view kLogAnnotations            = ", annotations: ";
inline constexpr std::string_view kLogCollectionsWithRegions = ", #inputCollectionsWithRegions: ";
inline constexpr std::string_view kLogAnnotationsWithRegions = ", annotationsWithRegions: ";
// Behind the caller's prefix, with the names between the two.
inline constexpr std::string_view kNotCarried                = "no photo carries ";
inline constexpr std::string_view kGoingOnWithout            = ": going on without them";

// The texts with values, whole.
inline std::string noFileUri(unsigned long long customId) {
  // customId 42 gives "Unable to determine fileUri for customId '42'. Image not registered?". The
  // id prints unsigned, so a sign-extended negative photo id shows as a 20-digit number.
  return joined("Unable to determine fileUri for customId '", std::to_string(customId), "'. Image not registered?");
}
inline std::string noPhotoId(std::string_view fileUri) {
  return joined("No PhotoId not found for FileUri: '", fileUri, "'");
}
// Behind kSelectionPrefix.
inline std::string selectedCount(std::size_t photos) {
  // selectedCount(3) gives "selected 3 photos".
  return joined("selected ", std::to_string(photos), " photos");
}
// clang-format on

}  // namespace qor::lrplugin::request_handling::request_handler::culling_helper::texts

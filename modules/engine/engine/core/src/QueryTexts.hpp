#pragma once

// The fixed texts of the queries (annotations, photos, files, regions) and of
// the region and search routines other handlers share, word for word. A text
// followed by a value is written up to that value.

#include <string_view>

namespace qor::tessiv::engine::texts {

// clang-format off
// Photo queries.
inline constexpr std::string_view kTermOrRandomize            = "You have to either specify at least one annotation or set 'randomize' to true.";
inline constexpr std::string_view kReSortThresholdMissing     = "RequestHandler: GetImagesRequest: Bad configuration for feature ";
inline constexpr std::string_view kReSortThresholdMissingEnd  = ". Missing re-sort threshold";
inline constexpr std::string_view kThresholdsMissing          = "RequestHandler: _getFeatureThresholds: Bad configuration for feature type ";
inline constexpr std::string_view kThresholdsMissingEnd       = ". Missing thesholds for feature";

// File, folder and thumbnail queries.
inline constexpr std::string_view kFileScheme                 = "file://";
inline constexpr std::string_view kFolderSchemeInvalid        = "RequestHandler: GetImagesInDirectoryRequest: Invalid scheme. Target directory has to use file scheme.";
inline constexpr std::string_view kThumbnailsDisabled         = "RequestHandler: Can not handle GetThumbnailsRequest. Thumbnails are disabled in configuration.";
inline constexpr std::string_view kNoThumbnailMatches         = "RequestHandler: GetThumbnailsRequest: GetThumbnailsOperation: No registered image matches the given fileUris.";

// Regions.
inline constexpr std::string_view kWholeImageSegmenter        = "WholeImageSegmenter";
inline constexpr std::string_view kFaceRegionSegmenter        = "FaceRegionSegmenter";
inline constexpr std::string_view kRegionNotRebuilt           = "RequestHandler: segmentation::deserializeImageRegion: ";
inline constexpr std::string_view kSegmenterInvalid           = "Given segmenter invalid.";
// clang-format on

}  // namespace qor::tessiv::engine::texts

#pragma once

// The fixed texts of the queries (annotations, photos, files, regions) and of
// the region and search routines other handlers share, word for word. A text
// that ends in a value is written up to that value; a text with a value
// inside it is a function that returns the whole sentence.

#include <string>
#include <string_view>

namespace qor::tessiv::engine::texts {

// clang-format off
// Photo queries.
inline constexpr std::string_view kTermOrRandomize            = "You have to either specify at least one annotation or set 'randomize' to true.";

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

// Photo queries.
inline std::string reSortThresholdMissing(std::string_view feature) {
  return "RequestHandler: GetImagesRequest: Bad configuration for feature " + std::string(feature) +
         ". Missing re-sort threshold";
}
inline std::string thresholdsMissing(std::string_view featureType) {
  return "RequestHandler: _getFeatureThresholds: Bad configuration for feature type " +
         std::string(featureType) + ". Missing thesholds for feature";
}

}  // namespace qor::tessiv::engine::texts

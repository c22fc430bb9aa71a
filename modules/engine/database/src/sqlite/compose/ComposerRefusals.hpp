#pragma once

// The refusals of the composers that read photos and regions, write
// annotations, update photos and move or remove photos and regions
// (TessivException 100).

#include <string_view>

namespace qor::tessiv::engine::database::sqlite::texts {

// clang-format off
inline constexpr std::string_view kExistenceWithoutName     = "QueryComposer for CheckImageExistenceOperation: given operation must contain either fileUri or customId";
inline constexpr std::string_view kUnknownSpecialStatus     = "QueryComposer for GetImagesWithSpecialStatusOperation: Unknown ImagesSpecialStatus";
inline constexpr std::string_view kThumbnailsLimit          = "QueryComposer(GetThumbnailsOperation): Limited to 999 registeredImages";
inline constexpr std::string_view kThumbnailsWithoutName    = "QueryComposer for GetThumbnailsOperation: given RegisteredImages must contain either fileUri or customId";
inline constexpr std::string_view kUpdateRegionsNoFileUris  = "fileUris must not be empty";
inline constexpr std::string_view kUpdateRegionsEmptyMaps   = "regionIdsToUpdate and changedRegions must not be empty";
inline constexpr std::string_view kRemoveImageWithoutName   = "QueryComposer for RemoveImageOperation: Each RegisteredImage must contain either fileUri or customId";
inline constexpr std::string_view kRemoveImageNone          = "QueryComposer for RemoveImageOperation: At least one image must be specified";
inline constexpr std::string_view kRemoveDirectoryEmptyUri  = "QueryComposer for RemoveImageDirectoryOperation: empty file uri invalid";
inline constexpr std::string_view kRemoveDirectoryNone      = "QueryComposer for RemoveImageDirectoryOperation: At least one directory must be specified";
// clang-format on

}  // namespace qor::tessiv::engine::database::sqlite::texts

#pragma once

// The texts of the status 100 (invalid argument) exceptions that the
// validating operation constructors raise. Handlers pass them on to callers
// unchanged, so they change only together with those callers.

#include <string_view>

namespace qor::tessiv::engine::database::operations::texts {

// clang-format off
inline constexpr std::string_view kCompleteImageNoFileUri       = "CompleteImageOperation: given RegisteredImage must contain a fileUri";
inline constexpr std::string_view kImageIdsImageWithoutIdentity = "GetImageIdsOperation: given RegisteredImage must contain either a fileUri or a customId";
inline constexpr std::string_view kImageIdsMixedIdentities      = "GetImageIdsOperation: mix between fileUri and customId in RegisteredImages not allowed";
inline constexpr std::string_view kImageIdsListWithoutIdentity  = "GetImageIdsOperation: given RegisteredImages must contain either a fileUri or a customId";
inline constexpr std::string_view kDescriptorsMixedIdentities   = "GetDescriptorsOperation: mix between fileUri and customId in RegisteredImages not allowed";
inline constexpr std::string_view kRemoveDirectoryEmptyList     = "RemoveImageDirectoryOperation: no directory given";
// The composer's own text for this refusal: the check moved into the
// constructor, and callers keep receiving the text they always did.
inline constexpr std::string_view kRemoveDirectoryEmptyUri      = "QueryComposer for RemoveImageDirectoryOperation: empty file uri invalid";
inline constexpr std::string_view kImagesInDirectoryEmptyUri    = "GetImagesInDirectoryOperation: empty file uri invalid";
inline constexpr std::string_view kUpdateFileUrisEmptySource    = "UpdateFileUrisOperation: empty source directory invalid";
inline constexpr std::string_view kUpdateFileUrisEmptyTarget    = "UpdateFileUrisOperation: empty target directory invalid";
// clang-format on

}  // namespace qor::tessiv::engine::database::operations::texts

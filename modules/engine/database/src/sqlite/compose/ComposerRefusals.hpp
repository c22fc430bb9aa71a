#pragma once

// The texts of the refusals the composers raise (TessivException 100).
// Callers receive them unchanged, so they change only together with them.

#include <string_view>

namespace qor::tessiv::engine::database::sqlite::texts {

// clang-format off
// Photos named by neither a file URI nor a custom id.
inline constexpr std::string_view kImageWithoutName         = "QueryComposer: RegisteredImage must contain either fileUri or customId";
inline constexpr std::string_view kListImageWithoutName     = "QueryComposer: Each RegisteredImage must contain either fileUri or customId";
inline constexpr std::string_view kExistenceWithoutName     = "QueryComposer for CheckImageExistenceOperation: given operation must contain either fileUri or customId";
inline constexpr std::string_view kThumbnailsWithoutName    = "QueryComposer for GetThumbnailsOperation: given RegisteredImages must contain either fileUri or customId";
inline constexpr std::string_view kRemoveImageWithoutName   = "QueryComposer for RemoveImageOperation: Each RegisteredImage must contain either fileUri or customId";

// Names that may not be written into SQL: a plug-in, table or function name,
// and a plug-in name or update identifier of a schema step.
inline constexpr std::string_view kIdentifierNotAllowed     = "QueryComposer: name not allowed in SQL: ";
inline constexpr std::string_view kNameNotAllowed           = "QueryComposer: name not allowed in a schema step: ";

// Analysis results of plug-ins the database does not know.
inline constexpr std::string_view kUnknownRegionSegmenter   = "QueryComposer _createAddUpdateOrCompleteImageQueries: regionFeatures.segmenterType() unknown: ";
inline constexpr std::string_view kUnknownTagger            = "QueryComposer _createAddUpdateOrCompleteImageQueries: taggingResult.tagger unknown: ";
inline constexpr std::string_view kUnknownExtraSegmenter    = "QueryComposer _createAddUpdateOrCompleteImageQueries: regionInfo.segmenterType() unknown: ";

// A confidence that is not a finite number, followed by it.
inline constexpr std::string_view kConfidenceNotFinite      = "QueryComposer: confidence is not a finite number: ";

// Keyword expressions.
inline constexpr std::string_view kEmptyTerm                = "QueryComposer buildTermString: Empty AnnotationTerm";
inline constexpr std::string_view kTermKindUnknown          = "QueryComposer buildTermString: Not implemented for given AnnotationTerm";
inline constexpr std::string_view kPlainListKindUnknown     = "QueryComposer buildPlainAnnotationList: Not implemented for given AnnotationTerm";

// Requests out of range, or empty where the operation needs something.
inline constexpr std::string_view kUnknownSpecialStatus     = "QueryComposer for GetImagesWithSpecialStatusOperation: Unknown ImagesSpecialStatus";
inline constexpr std::string_view kThumbnailsLimit          = "QueryComposer(GetThumbnailsOperation): Limited to 999 registeredImages";
inline constexpr std::string_view kUpdateRegionsNoFileUris  = "fileUris must not be empty";
inline constexpr std::string_view kUpdateRegionsEmptyMaps   = "regionIdsToUpdate and changedRegions must not be empty";
inline constexpr std::string_view kRemoveImageNone          = "QueryComposer for RemoveImageOperation: At least one image must be specified";
inline constexpr std::string_view kRemoveDirectoryNone      = "QueryComposer for RemoveImageDirectoryOperation: At least one directory must be specified";
// An empty folder URI is refused with the operation's own text
// (operations::texts::kRemoveDirectoryEmptyUri), which is the composer's.
// clang-format on

}  // namespace qor::tessiv::engine::database::sqlite::texts

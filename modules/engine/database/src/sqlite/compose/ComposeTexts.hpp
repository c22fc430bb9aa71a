#pragma once

// The fixed texts of the image, plug-in, annotation and similarity composers:
// their refusals and the names of the connection's key/value table.

#include <string_view>

namespace qor::tessiv::engine::database::sqlite::texts {

// clang-format off
// The connection-local table through which the statements of one transaction
// hand new row ids on to the next ones.
inline constexpr std::string_view kCreateTempVariables     = "CREATE TEMP TABLE IF NOT EXISTS temp_variables (key STRING PRIMARY KEY, value TEXT);";
inline constexpr std::string_view kTempVariablesTable      = "temp_variables";
inline constexpr std::string_view kTempImageIdKey          = "'image_id'";
inline constexpr std::string_view kTempRegionIdKey         = "'region_id'";
inline constexpr std::string_view kSelectTempImageId       = "SELECT value FROM temp_variables WHERE key = 'image_id'";
inline constexpr std::string_view kSelectTempRegionId      = "SELECT value FROM temp_variables WHERE key = 'region_id'";

// Refusals (TessivException 100).
inline constexpr std::string_view kImageWithoutName        = "QueryComposer: RegisteredImage must contain either fileUri or customId";
inline constexpr std::string_view kListImageWithoutName    = "QueryComposer: Each RegisteredImage must contain either fileUri or customId";
inline constexpr std::string_view kUnknownRegionSegmenter  = "QueryComposer _createAddUpdateOrCompleteImageQueries: regionFeatures.segmenterType() unknown: ";
inline constexpr std::string_view kUnknownTagger           = "QueryComposer _createAddUpdateOrCompleteImageQueries: taggingResult.tagger unknown: ";
inline constexpr std::string_view kUnknownExtraSegmenter   = "QueryComposer _createAddUpdateOrCompleteImageQueries: regionInfo.segmenterType() unknown: ";
inline constexpr std::string_view kEmptyTerm               = "QueryComposer buildTermString: Empty AnnotationTerm";
inline constexpr std::string_view kTermKindUnknown         = "QueryComposer buildTermString: Not implemented for given AnnotationTerm";
inline constexpr std::string_view kPlainListKindUnknown    = "QueryComposer buildPlainAnnotationList: Not implemented for given AnnotationTerm";
// A plug-in, table or function name that may not be written into SQL.
inline constexpr std::string_view kIdentifierNotAllowed    = "QueryComposer: name not allowed in SQL: ";
// clang-format on

}  // namespace qor::tessiv::engine::database::sqlite::texts

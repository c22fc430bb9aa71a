#pragma once

// Every fixed text of the query result parser: the column-name endings by which
// it recognises optional columns, and the texts of the failures it reports.

#include <string_view>

namespace qor::tessiv::engine::database::sqlite::texts {

// clang-format off
// Endings of the names of optional columns.
inline constexpr std::string_view kRegionIdColumn      = "region_id";
inline constexpr std::string_view kThumbnailDataColumn = "thumbnail_data";
inline constexpr std::string_view kCustomIdColumn      = "custom_id";

// The text of the std::out_of_range raised for a cell above 4294967295 where
// a 32-bit value is expected.
inline constexpr std::string_view kStrtou              = "strtou";

// Descriptions of a result whose rows could not be read: the statement
// delivered fewer cells than the result's rule reads, or a cell could not be
// converted (followed by the conversion's own text).
inline constexpr std::string_view kTooFewCells         = "QueryResultParser: the statement delivered too few cells for this result";
inline constexpr std::string_view kUnreadableCell      = "QueryResultParser: unreadable cell: ";
// The conversion's text for a tag list that is not a JSON array of texts.
inline constexpr std::string_view kNotJsonTexts        = "not a JSON array of texts";

// The integrity check's answer for a sound database.
inline constexpr std::string_view kIntegrityOk         = "ok";
// clang-format on

}  // namespace qor::tessiv::engine::database::sqlite::texts

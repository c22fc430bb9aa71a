#pragma once

// The fixed SQL of the maintenance and schema-step composers, and the text of
// their refusal. Statements are written exactly as the database files and
// their logs have always seen them.

#include <string_view>

namespace qor::tessiv::engine::database::sqlite::texts {

// clang-format off
inline constexpr std::string_view kSelectUpdateMarkers     = "SELECT processed_update FROM database_update_info ORDER BY id DESC;";
inline constexpr std::string_view kQuickCheck              = "PRAGMA quick_check;";

// Step 14, after the builder's statements: every photo with a plug-in
// relation gets the status given in between.
inline constexpr std::string_view kSetStatusOfRelatedBegin = "UPDATE images SET analysis_status = ";
inline constexpr std::string_view kSetStatusOfRelatedEnd   = " WHERE id IN ( SELECT image_id FROM images_plugins_relations )";

// Step 19, once per configured tagger: <Begin> tagger <Major> major <Minor>
// minor <Extractor> extractor <End>.
inline constexpr std::string_view kRelateTaggerBegin       = "INSERT OR IGNORE INTO images_plugins_relations (image_id, plugin_id) SELECT image_id, ( SELECT id FROM plugins WHERE plugin_name = '";
inline constexpr std::string_view kRelateTaggerMajor       = "' AND major_version = ";
inline constexpr std::string_view kRelateTaggerMinor       = " AND minor_version = ";
inline constexpr std::string_view kRelateTaggerExtractor   = " ) FROM images_plugins_relations WHERE plugin_id IN ( SELECT plugins.id FROM plugins WHERE plugin_name = '";
inline constexpr std::string_view kRelateTaggerEnd         = "' )";
inline constexpr std::string_view kFixRelationsMarker      = "UpdatedFixImagesPluginsRelationPreserveAnnotations";

// Step 20: photos with the old status that are related to every listed
// plug-in version get the new status.
inline constexpr std::string_view kPluginConditionBegin    = "(plugin_name = '";
inline constexpr std::string_view kPluginConditionMajor    = "' AND major_version = ";
inline constexpr std::string_view kPluginConditionMinor    = " AND minor_version = ";
inline constexpr std::string_view kPluginConditionEnd      = ")";
inline constexpr std::string_view kPluginConditionOr       = " OR ";
inline constexpr std::string_view kFixStatusBegin          = "UPDATE images SET analysis_status = ";
inline constexpr std::string_view kFixStatusPlugins        = " WHERE id IN ( SELECT image_id FROM ( SELECT image_id, plugin_id FROM images_plugins_relations ) WHERE plugin_id IN ( SELECT id FROM plugins WHERE ";
inline constexpr std::string_view kFixStatusCount          = " ) GROUP BY image_id HAVING count(plugin_id) = ";
inline constexpr std::string_view kFixStatusOld            = " ) AND analysis_status = ";
inline constexpr std::string_view kFixStatusEnd            = ";";
inline constexpr std::string_view kFixStatusMarker         = "UpdatedFixImageAnalysisStatus2";

// A plug-in name or update identifier that may not be written into SQL.
inline constexpr std::string_view kNameNotAllowed          = "QueryComposer: name not allowed in a schema step: ";
// clang-format on

}  // namespace qor::tessiv::engine::database::sqlite::texts

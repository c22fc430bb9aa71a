#pragma once

// The fixed SQL the composers write as a whole: the connection's key/value
// table, the maintenance reads, the record of a user-level step and the
// statements of the schema steps that are composed here. Statements are
// written exactly as the database files and their logs have always seen them.
// Where a statement takes values it names them as {slots}, which its composer
// fills in.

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
// A write to a stored photo fails as a whole, writing nothing, when the photo
// is not stored under the identity given (deregistered or renamed meanwhile):
// the check refuses the empty id the lookup leaves behind.
inline constexpr std::string_view kCreateRequiredImage     = "CREATE TEMP TABLE IF NOT EXISTS temp_required_image (image_id INTEGER CONSTRAINT image_not_stored_under_the_given_identity CHECK (image_id IS NOT NULL));";
inline constexpr std::string_view kRequireImageId          = "INSERT INTO temp_required_image (image_id) SELECT value FROM temp_variables WHERE key = 'image_id';";
inline constexpr std::string_view kClearRequiredImage      = "DELETE FROM temp_required_image;";

// Maintenance reads.
inline constexpr std::string_view kSelectUpdateMarkers     = "SELECT processed_update FROM database_update_info ORDER BY id DESC;";
inline constexpr std::string_view kQuickCheck              = "PRAGMA quick_check;";

// Records a user-level update step (?1) unless a row already holds it.
inline constexpr std::string_view kAddUserStep             = "INSERT INTO database_user_update_info (processed_update) SELECT ?1 WHERE NOT EXISTS (SELECT 1 FROM database_user_update_info WHERE processed_update = ?1);";
// Step 23, after the builder's statements: the user-level step that every
// file holds from the moment it has the table of user-level steps, as a new
// file does.
inline constexpr std::string_view kUserStepOfStep23        = "update-ai-zk4";

// Step 14, after the builder's statements: every photo with a plug-in
// relation gets the status {status}.
inline constexpr std::string_view kSetStatusOfRelated      = "UPDATE images SET analysis_status = {status} WHERE id IN ( SELECT image_id FROM images_plugins_relations )";

// Step 19, once per configured tagger: photos related to the extractor become
// related to the tagger version too.
inline constexpr std::string_view kRelateTagger            = "INSERT OR IGNORE INTO images_plugins_relations (image_id, plugin_id) SELECT image_id, ( SELECT id FROM plugins WHERE plugin_name = '{tagger}' AND major_version = {major} AND minor_version = {minor} ) FROM images_plugins_relations WHERE plugin_id IN ( SELECT plugins.id FROM plugins WHERE plugin_name = '{extractor}' )";
inline constexpr std::string_view kFixRelationsMarker      = "UpdatedFixImagesPluginsRelationPreserveAnnotations";

// Step 20: photos with the status {before} that are related to all {count}
// plug-in versions of {plugins} (kPluginCondition joined by kPluginConditionOr)
// get the status {analysed}.
inline constexpr std::string_view kFixStatus               = "UPDATE images SET analysis_status = {analysed} WHERE id IN ( SELECT image_id FROM ( SELECT image_id, plugin_id FROM images_plugins_relations ) WHERE plugin_id IN ( SELECT id FROM plugins WHERE {plugins} ) GROUP BY image_id HAVING count(plugin_id) = {count} ) AND analysis_status = {before};";
inline constexpr std::string_view kPluginCondition         = "(plugin_name = '{name}' AND major_version = {major} AND minor_version = {minor})";
inline constexpr std::string_view kPluginConditionOr       = " OR ";
inline constexpr std::string_view kFixStatusMarker         = "UpdatedFixImageAnalysisStatus2";
// clang-format on

}  // namespace qor::tessiv::engine::database::sqlite::texts

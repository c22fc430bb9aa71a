/*
 * Builds the statement lists of the schema update steps, appending to a caller's list along with
 * the marker insert that records each step as done. Steps that only add a table or index reuse the
 * creation table's texts, so an updated file ends with the same definitions as a new one. Steps
 * that change a table's columns or keys rebuild it: they create a new table, copy the rows, drop
 * the old table, rename and restore indexes. Three of these set disableForeignKeys so the caller
 * can switch foreign keys off first. Several builders also write other steps' markers, and those
 * steps then count as done on later start-ups.
 */
#include "qor/tessiv/engine/database/utility/SchemaUpdateStatements.hpp"

#include <initializer_list>
#include <string_view>

#include "CreationStatements.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"

namespace qor::tessiv::utility {

using detail::creationStatement;

namespace {

// Statements of the update steps that a new file never runs.
constexpr std::string_view kCopyPlugins =
    "INSERT INTO _plugins_new(id, plugin_name, major_version, minor_version) SELECT id, "
    "plugin_name, 0 as major_version, 0 as minor_version FROM plugins;";
// The old table is dropped only after its rows are in _plugins_new, and the rename then gives the
// copy the name other tables refer to.
constexpr std::string_view kDropPlugins = "DROP TABLE plugins;";
constexpr std::string_view kRenamePlugins = "ALTER TABLE _plugins_new RENAME TO plugins;";

// SELECT * copies by position, so the old table's columns must be in the same order as in
// statement 37.
constexpr std::string_view kCopyRegionRelations =
    "INSERT INTO _region_relations_new SELECT * FROM region_relations;";
constexpr std::string_view kDropRegionRelations = "DROP TABLE region_relations;";
constexpr std::string_view kRenameRegionRelations =
    "ALTER TABLE _region_relations_new RENAME TO region_relations;";

// The new table's analysis_status is NOT NULL without a default, so the copy
// must name a status: 2 for a photo that plug-ins have processed, else 0.
constexpr std::string_view kCopyImages =
    "INSERT INTO _images_new(id, file_uri, custom_id, analysis_status) SELECT id, file_uri, "
    "custom_id, CASE WHEN id IN (SELECT image_id FROM images_plugins_relations) THEN 2 ELSE 0 "
    "END FROM images;";
// Runs after kCopyImages. The analysis status of each photo is decided while
// images_plugins_relations still refers to the old rows.
constexpr std::string_view kDropImages = "DROP TABLE images;";
constexpr std::string_view kRenameImages = "ALTER TABLE _images_new RENAME TO images;";

// Statement 49 creates the table under its fixed name, so the old table is moved aside first. Its
// indexes go with it and are dropped with it.
constexpr std::string_view kRenameAttachments =
    "ALTER TABLE images_annotations_attachments RENAME TO _images_annotations_attachments_old;";
constexpr std::string_view kCopyAttachments =
    "INSERT INTO images_annotations_attachments SELECT * FROM _images_annotations_attachments_old;";
constexpr std::string_view kDropAttachments = "DROP TABLE _images_annotations_attachments_old;";

constexpr std::string_view kRenameDetachments =
    "ALTER TABLE images_annotations_detachments RENAME TO _images_annotations_detachments_old;";
// Statement 46's only key is its PRIMARY KEY, so this rebuild has no indexes to restore.
constexpr std::string_view kCopyDetachments =
    "INSERT INTO images_annotations_detachments SELECT * FROM _images_annotations_detachments_old;";
constexpr std::string_view kDropDetachments = "DROP TABLE _images_annotations_detachments_old;";

constexpr std::string_view kAddImagesCount =
    "ALTER TABLE annotations ADD COLUMN images_count INTEGER DEFAULT 0";
// Unlike statement 58 this fills every row, not only NULL counts. COALESCE turns the NULL of an
// annotation with no relations into 0. Example: relations for images 3, 3 and 5 give
// COUNT(DISTINCT image_id) = 2.
constexpr std::string_view kFillImagesCount =
    "\n        UPDATE annotations\n        SET images_count = COALESCE(\n            (SELECT "
    "COUNT(DISTINCT image_id)\n                FROM annotation_relations\n                WHERE "
    "annotation_relations.annotation_id = annotations.id\n                GROUP BY "
    "annotation_id),\n            0);\n    ";

// Existing rows take the default 0.
constexpr std::string_view kAddAnalysisStatus =
    "ALTER TABLE images ADD COLUMN analysis_status INTEGER DEFAULT 0;";
constexpr std::string_view kAnalysisStatusIndex =
    "CREATE INDEX IF NOT EXISTS image_analysis_status_index ON images(analysis_status);";

constexpr std::string_view kDeleteInferenceEngine =
    "DELETE FROM tessiv_info WHERE key = 'inference_engine';";

// These marker texts must equal the step markers in schemaSteps and the creation table, or the
// step would run again at every start-up.
constexpr std::string_view kMarkerAddColumnImagesCount =
    "UpdatedAddColumnImagesCountToTableAnnotations";
constexpr std::string_view kMarkerAnalysisStatus = "UpdatedImagesTableAddAnalysisStatus";
constexpr std::string_view kMarkerRemoveInferenceEngine =
    "UpdatedRemoveInferenceEngineFromTableTessivInfo";
constexpr std::string_view kMarkerCorrectConfidences = "UpdatedCorrectAnnotationConfidences";
constexpr std::string_view kMarkerRemoveForeignKeysAttachments =
    "UpdatedRemoveForeignKeysAttachments";
constexpr std::string_view kMarkerRemoveForeignKeysDetachments =
    "UpdatedRemoveForeignKeysDetachments";

// The int overload copies creation statement id; the string_view overload below copies a text of
// this file.
void _append(std::vector<std::string>& list, int id) { list.emplace_back(creationStatement(id)); }

void _append(std::vector<std::string>& list, std::string_view statement) {
  list.emplace_back(statement);
}

// A rebuilt table loses the indexes of the table it replaces: they are
// dropped with the old table, and index statements run on the temporary table
// do nothing where the old one still held indexes of the same names (the
// unique index on images.file_uri among them). Run again on the final table
// they restore whatever is missing and do nothing otherwise.
void _restoreIndexes(std::vector<std::string>& list, std::initializer_list<int> ids) {
  for (int id : ids) _append(list, id);
}

// Builds the insert through markerStatement, so it has the same form as the creation table's
// marker entries.
void _marker(std::vector<std::string>& list, std::string_view marker) {
  list.push_back(markerStatement(std::string(marker)));
}

}  // namespace

void getUpdateQueriesImageAnnotationsDetachments(std::vector<std::string>& list) {
  // Statement 48 also records the step that removes the detachments foreign keys, since statement
  // 46 declares none.
  for (int id = 46; id <= 48; ++id) _append(list, id);
}

void getUpdateQueriesImageAnnotationsAttachments(std::vector<std::string>& list) {
  // Statement 51 likewise records the attachments foreign-key step as done.
  for (int id = 49; id <= 51; ++id) _append(list, id);
}

void getUpdateQueriesPluginsVersions(
    std::vector<std::string>& list, bool& disableForeignKeys,
    std::deque<std::pair<std::string, std::pair<int, int>>> const& pluginVersions) {
  // The flag tells the caller to switch foreign keys off first. With them on, dropping plugins
  // would delete its rows, and the ON DELETE CASCADE of images_plugins_relations and
  // annotations_plugins_relations would remove rows there.
  disableForeignKeys = true;
  getQueriesCreateTablePlugins(list, "_plugins_new");
  _append(list, kCopyPlugins);
  // Each entry gives one UPDATE. Example: {"x", {2, 1}} gives "... SET major_version = '2',
  // minor_version = '1' WHERE plugin_name = 'x'". SQLite's integer affinity stores the quoted
  // numbers as integers. A plugin not in the deque keeps version 0.0, and a name that matches no
  // row changes nothing.
  for (auto const& [name, version] : pluginVersions) {
    list.push_back("UPDATE _plugins_new SET major_version = '" + std::to_string(version.first) +
                   "', minor_version = '" + std::to_string(version.second) +
                   "' WHERE plugin_name = '" + name + "'");
  }
  _append(list, kDropPlugins);
  _append(list, kRenamePlugins);
  _restoreIndexes(list, {28, 29});
}

void getUpdateQueriesRegionRelationsForeignKey(std::vector<std::string>& list,
                                               bool& disableForeignKeys) {
  // Dropping region_relations with foreign keys on would cascade into annotation_relations, which
  // refers to it with ON DELETE CASCADE.
  disableForeignKeys = true;
  getQueriesCreateTableRegionRelations(list, "_region_relations_new");
  _append(list, kCopyRegionRelations);
  _append(list, kDropRegionRelations);
  _append(list, kRenameRegionRelations);
  _restoreIndexes(list, {39, 41});
}

void getUpdateQueriesAnnotationRelationsPluginIdIndex(std::vector<std::string>& list) {
  _append(list, 33);
  _append(list, 34);
}

void getUpdateQueriesImagesAnnotationsAttachmentsRegionIdIndex(std::vector<std::string>& list) {
  _append(list, 52);
  _append(list, 53);
}

void getUpdateQueriesAnnotationRelationsAnnotationIdIndex(std::vector<std::string>& list) {
  _append(list, 35);
  _append(list, 36);
}

void getUpdateQueriesImagesTableRemoveHashKeys(std::vector<std::string>& list,
                                               bool& disableForeignKeys) {
  // images is the parent of thumbnails and images_plugins_relations, both with ON DELETE CASCADE,
  // so the drop must run with foreign keys off.
  disableForeignKeys = true;
  getQueriesCreateTableImages(list, "_images_new");
  _append(list, kCopyImages);
  _append(list, kDropImages);
  _append(list, kRenameImages);
  // Markers 18 to 20, written through getQueriesCreateTableImages, record the analysis-status
  // steps as done; this is why the plan drops step 14 after step 8.
  _restoreIndexes(list, {16, 17});
}

void getUpdateQueriesRemoveForeignKeysAttachments(std::vector<std::string>& list) {
  // The order is rename old, create new, copy, drop old and restore indexes, so that statement 49
  // can create the table under its own name. The rows copied by SELECT * keep their ids.
  _append(list, kRenameAttachments);
  _append(list, 49);
  _append(list, kCopyAttachments);
  _append(list, kDropAttachments);
  _restoreIndexes(list, {52, 54, 56});
  _marker(list, kMarkerRemoveForeignKeysAttachments);
}

void getUpdateQueriesRemoveForeignKeysDetachments(std::vector<std::string>& list) {
  _append(list, kRenameDetachments);
  _append(list, 46);
  _append(list, kCopyDetachments);
  _append(list, kDropDetachments);
  _marker(list, kMarkerRemoveForeignKeysDetachments);
}

void getUpdateQueriesCreateTableTessivInfo(std::vector<std::string>& list) {
  // Statement 10 also records the inference-engine removal step as done, since a new table has no
  // such key.
  getQueriesCreateTableTessivInfo(list);
}

void getUpdateQueriesAddColumnImagesCountToTableAnnotations(std::vector<std::string>& list) {
  // The column has to exist before the fill and before the triggers that keep it up to date.
  _append(list, kAddImagesCount);
  _append(list, kFillImagesCount);
  _marker(list, kMarkerAddColumnImagesCount);
  // From here on, inserts, deletes and updates on annotation_relations move the counts the fill
  // has just set.
  getQueriesCreateTriggersAnnotations(list);
}

void getUpdateQueriesRegionRelationsCoveringIndex(std::vector<std::string>& list) {
  _append(list, 39);
  _append(list, 40);
}

void getUpdateQueriesAddColumnAnalysisStatusToTableImages(std::vector<std::string>& list) {
  // This is step 14. The plan leaves it out when step 8 has just rebuilt images with the column.
  _append(list, kAddAnalysisStatus);
  _append(list, kAnalysisStatusIndex);
  _marker(list, kMarkerAnalysisStatus);
}

void getUpdateQueriesRemoveTessivInfoInferenceEngine(std::vector<std::string>& list) {
  _append(list, kDeleteInferenceEngine);
  _marker(list, kMarkerRemoveInferenceEngine);
}

void getUpdateQueriesCorrectAnnotationConfidences(std::vector<std::string>& list,
                                                  std::string const& customTaggerName,
                                                  std::string const& pictureTraitTaggerName) {
  // Every plugin except the two named ones has its confidences scaled by 0.99, for example 0.8
  // becomes 0.792. The picture-trait plugin is excluded here so its rows are not changed twice.
  if (!customTaggerName.empty()) {
    list.push_back(
        "\n            UPDATE annotation_relations SET confidence = confidence * 0.99\n"
        "            WHERE plugin_id IN (SELECT id FROM plugins WHERE plugin_name != '" +
        customTaggerName + "' AND plugin_name != '" + pictureTraitTaggerName + "'); ");
  }
  if (!pictureTraitTaggerName.empty()) {
    // For the picture-trait plugin, for example, 0.5 becomes (0.495 + 1.0) / 2.0 = 0.7475. With
    // both names empty, as for a new file, only the marker is written.
    list.push_back(
        "\n            UPDATE annotation_relations SET confidence = (0.99 * confidence + 1.0) / "
        "2.0\n            WHERE plugin_id IN (SELECT id FROM plugins WHERE plugin_name = '" +
        pictureTraitTaggerName + "'); ");
  }
  _marker(list, kMarkerCorrectConfidences);
}

void getUpdateQueriesImagesAnnotationsAttachmentsIndex(std::vector<std::string>& list) {
  _append(list, 54);
  _append(list, 55);
}

void getUpdateQueriesImagesAnnotationsAttachmentsAnnotationIdIndex(std::vector<std::string>& list) {
  _append(list, 56);
  _append(list, 57);
}

void getUpdateQueriesRepairImagesCountInAnnotations(std::vector<std::string>& list) {
  // Statement 58 fills only counts that are NULL and leaves set counts as they are.
  _append(list, 58);
  _append(list, 59);
}

void getUpdateQueriesInitializeRepairBitcodes(std::vector<std::string>& list,
                                              std::vector<std::string> pluginNames,
                                              std::string const& updateIdentifier,
                                              bool const& fillTable) {
  std::string const table = "database_update_bitcodes";
  // Statement 64 has no IF NOT EXISTS, so this step expects the table to be absent.
  _append(list, 64);
  if (fillTable) {
    for (auto const& name : pluginNames) {
      // One insert per plugin name adds an (image, plugin) row for each image that has an
      // images_plugins_relations row with that plugin. A name that matches no plugin makes the
      // subquery NULL, so the EXISTS test is false and no rows are added.
      list.push_back("\n                INSERT INTO " + table +
                     " (image_id, plugin_id)\n                SELECT images.id,\n"
                     "                    (SELECT id FROM plugins WHERE plugin_name = '" +
                     name +
                     "')\n                FROM images\n                WHERE EXISTS (\n"
                     "                    SELECT 1\n                    FROM "
                     "images_plugins_relations\n                    WHERE "
                     "images_plugins_relations.image_id = images.id\n                    AND "
                     "images_plugins_relations.plugin_id = (\n                        SELECT id "
                     "FROM plugins WHERE plugin_name = '" +
                     name + "'\n                    )\n                )");
    }
  }
  _append(list, 65);
  // The marker text comes from the caller, so the new-file path and the update step each decide
  // which marker this writes.
  list.push_back(markerStatement(updateIdentifier));
}

void getUpdateQueriesCreateTableDatabaseUserUpdateInfo(std::vector<std::string>& list) {
  // Besides the table, statements 5 and 6 write two markers, and both their steps count as done
  // afterwards.
  for (int id = 4; id <= 6; ++id) _append(list, id);
}

void getUpdateQueriesRegionRelationsImageIdIndex(std::vector<std::string>& list) {
  _append(list, 41);
  _append(list, 42);
}

void getUpdateQueriesRegionsDetachments(std::vector<std::string>& list) {
  // Statement 68 makes (image_id, region_data) unique in the new table.
  getQueryCreateTableRegionsDetachments(list);
  _append(list, 69);
}

}  // namespace qor::tessiv::utility

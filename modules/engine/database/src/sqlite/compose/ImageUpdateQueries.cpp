// Storing a re-analysis of a registered photo, and the small writers of a
// photo's analysis status, its error record and its thumbnail.
//
// A full update deletes the photo's images row, so that the cascades take its
// thumbnail, plug-in, region and tag relations, descriptors and codes, and
// inserts it again under the same id with the file URI, custom id and status
// it had (the request may name the photo by only one of the two). Face
// regions of the third kind travel across the delete in a connection-local
// table. A partial update only deletes the tags of the plug-ins that ran
// again. Both then store the new results and restore what the user's
// attachments imply.

#include <string>
#include <vector>

#include "ClauseBuilders.hpp"
#include "ComposerStatements.hpp"
#include "ImageResultQueries.hpp"
#include "qor/tessiv/engine/database/operations/AddErrorImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddThumbnailOperation.hpp"
#include "qor/tessiv/engine/database/operations/SetAnalysisStatusOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateImageOperation.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"
#include "qor/tessiv/engine/utility/AnalysisStatus.hpp"

namespace qor::tessiv::engine::database::sqlite {

using namespace operations;

namespace {

// The face kind whose regions a full update keeps.
constexpr int kKeptFaceRegionType = 6;

// Wraps a statement that binds nothing. Every value in such a statement is written into the text
// itself, so it must be a number or a name that has already passed through a table-name helper or
// checkedIdentifier.
SubQuery _plain(std::string sql) { return SubQuery(std::move(sql), QueryParameters{}); }

// The text is built on the first call into a function-local static and then returned by reference.
// The subselect reads the photo id that composeQuery stored under 'image_id' in temp_variables, so
// a statement that uses it only works after that insert.
std::string const& _imageId() {
  static std::string const text = std::string(texts::kSelectTempImageId);
  return text;
}

// Finds a kept region again by its number and data, because the regions rows are inserted anew
// after the delete. The unqualified column references resolve against the
// temp_external_face_regions row of the outer SELECT, so this only fits statements that read that
// table.
std::string _restoredRegionId() {
  return "(SELECT id FROM regions WHERE region_number = temp_external_face_regions.region_number "
         "AND region_data = temp_external_face_regions.region_data)";
}

// Statements 3 to 15 of a full update: keep the face regions, rebuild the
// images row, put the face regions back.
void _appendFullUpdate(std::vector<SubQuery>& statements, UpdateImageOperation const& operation) {
  // Each feature extractor and mapper adds one column and one LEFT JOIN, so the snapshot carries
  // each kept region's descriptor and code. The LEFT JOIN keeps a region that lacks one, with NULL
  // in that column. For example, feature "x" adds ", <table of x>.feature_data AS x_feature_data".
  std::string extraColumns;
  std::string extraJoins;
  for (std::string const& feature : operation.featureTypes()) {
    std::string const table = descriptorTableOf(feature);
    extraColumns += ", " + table + ".feature_data AS " + feature + "_feature_data";
    extraJoins += "LEFT JOIN " + table + " ON " + table +
                  ".image_id = region_relations.image_id AND " + table + ".region_id = regions.id ";
  }
  for (std::string const& mapper : operation.bitcodeMapperTypes()) {
    std::string const table = bitcodeTableOf(mapper);
    extraColumns += ", " + table + ".bitcode_data AS " + mapper + "_bitcode_data";
    extraJoins += "LEFT JOIN " + table + " ON " + table +
                  ".image_id = region_relations.image_id AND " + table + ".region_id = regions.id ";
  }
  // Dropping the table first keeps a table left on this connection from an earlier update out of
  // the new snapshot, which CREATE ... IF NOT EXISTS would otherwise keep.
  statements.push_back(_plain("DROP TABLE IF EXISTS temp_external_face_regions;"));
  // The snapshot has one row per pair of region and tag relation, and one row with NULL tag
  // columns for a region without tags. It is taken before the delete, while the cascades have not
  // yet removed these rows.
  statements.push_back(_plain(
      "CREATE TEMP TABLE IF NOT EXISTS temp_external_face_regions AS SELECT regions.region_number, "
      "regions.region_data, regions.region_type, region_relations.image_id, "
      "region_relations.plugin_id AS region_plugin_id, annotation_relations.annotation_id, "
      "annotation_relations.plugin_id AS annotation_plugin_id, annotations.annotation" +
      extraColumns +
      " FROM regions JOIN region_relations ON regions.id = region_relations.region_id LEFT JOIN "
      "annotation_relations ON regions.id = annotation_relations.region_id AND "
      "region_relations.image_id = annotation_relations.image_id LEFT JOIN annotations ON "
      "annotation_relations.annotation_id = annotations.id " +
      extraJoins + "WHERE regions.region_type = " + std::to_string(kKeptFaceRegionType) +
      " AND region_relations.image_id IN (" + _imageId() + ");"));
  // The stored row, so that the photo keeps its file URI, custom id and status.
  statements.push_back(_plain("DROP TABLE IF EXISTS temp_updated_image;"));
  // The snapshot must exist before the delete below. The reinsert reuses its id, so the rows
  // written later against the stored 'image_id' still match the photo.
  statements.push_back(_plain(
      "CREATE TEMP TABLE temp_updated_image AS SELECT id, file_uri, custom_id, analysis_status "
      "FROM images WHERE id IN (" +
      _imageId() + ");"));
  // This must come after both snapshots; anything not copied out above is gone once this runs.
  statements.push_back(_plain("DELETE FROM images WHERE id IN (" + _imageId() + ");"));
  statements.push_back(
      _plain("INSERT INTO images (id, file_uri, custom_id, analysis_status) SELECT id, file_uri, "
             "custom_id, analysis_status FROM temp_updated_image;"));
  statements.push_back(_plain("DROP TABLE temp_updated_image;"));
  // The new thumbnail is bound as blob ?1. An empty one inserts nothing.
  if (!operation.encodedThumbnail().empty()) {
    statements.push_back(_createQuery(
        "INSERT INTO thumbnails (image_id, thumbnail_data) VALUES ((" + _imageId() + "),?1);",
        _createBlobParameter(operation.encodedThumbnail())));
  }
  // The plug-in relations go back before the tag relations that name the same plug-ins. Rows
  // repeat once per tag, and OR IGNORE lets a repeat that a constraint rejects pass without
  // failing the transaction.
  statements.push_back(_plain(
      "INSERT OR IGNORE INTO images_plugins_relations (image_id, plugin_id) SELECT image_id, "
      "region_plugin_id FROM temp_external_face_regions;"));
  // Untagged regions have a NULL annotation_plugin_id from the LEFT JOIN, so they are skipped
  // here.
  statements.push_back(_plain(
      "INSERT OR IGNORE INTO images_plugins_relations (image_id, plugin_id) SELECT image_id, "
      "annotation_plugin_id FROM temp_external_face_regions WHERE annotation_plugin_id IS NOT "
      "NULL;"));
  // A region with several tags appears in several snapshot rows. Whether the repeats are skipped
  // depends on the table's constraints, since OR IGNORE only acts on a conflict.
  statements.push_back(
      _plain("INSERT OR IGNORE INTO regions (region_number, region_data, region_type) SELECT "
             "region_number, region_data, region_type FROM temp_external_face_regions;"));
  // The region id is looked up again through _restoredRegionId, so the relation points at the row
  // just inserted.
  statements.push_back(_plain(
      "INSERT OR IGNORE INTO region_relations (image_id, region_id, plugin_id) SELECT image_id, " +
      _restoredRegionId() + ", region_plugin_id FROM temp_external_face_regions;"));
  statements.push_back(_plain(
      "INSERT OR IGNORE INTO annotations_plugins_relations (annotation_id, plugin_id) SELECT "
      "annotation_id, annotation_plugin_id FROM temp_external_face_regions WHERE annotation_id IS "
      "NOT NULL;"));
  // Restored tags get confidence 1.0. A row is only restored when both its annotation and its
  // plug-in are known.
  statements.push_back(_plain(
      "INSERT OR IGNORE INTO annotation_relations (image_id, region_id, annotation_id, plugin_id, "
      "confidence) SELECT image_id, " +
      _restoredRegionId() +
      ", annotation_id, annotation_plugin_id, 1.0 FROM temp_external_face_regions WHERE "
      "annotation_id IS NOT NULL AND annotation_plugin_id IS NOT NULL AND image_id IN (" +
      _imageId() + ");"));
  // Only non-NULL snapshot columns are written back, so a region without a descriptor of this
  // feature gets no row.
  for (std::string const& feature : operation.featureTypes()) {
    std::string const column = feature + "_feature_data";
    statements.push_back(_plain("INSERT OR IGNORE INTO " + feature +
                                "_descriptors (image_id, region_id, feature_data) SELECT "
                                "image_id, " +
                                _restoredRegionId() + ", " + column +
                                " FROM temp_external_face_regions WHERE " + column +
                                " IS NOT NULL AND image_id IN (" + _imageId() + ");"));
  }
  for (std::string const& mapper : operation.bitcodeMapperTypes()) {
    std::string const column = mapper + "_bitcode_data";
    statements.push_back(_plain("INSERT OR IGNORE INTO " + mapper +
                                "_bitcodes (image_id, region_id, bitcode_data) SELECT image_id, " +
                                _restoredRegionId() + ", " + column +
                                " FROM temp_external_face_regions WHERE " + column +
                                " IS NOT NULL AND image_id IN (" + _imageId() + ");"));
  }
  // Dropping the table here keeps it from lasting on the connection beyond this update.
  statements.push_back(_plain("DROP TABLE IF EXISTS temp_external_face_regions;"));
}

// Matches every version row of the named plug-in, limited to this photo. The name passes
// checkedIdentifier before it is quoted into the SQL.
std::string _deleteOfPlugin(std::string const& table, std::string const& plugin) {
  return " DELETE FROM " + table +
         " WHERE plugin_id IN (SELECT id from plugins where plugin_name = '" +
         checkedIdentifier(plugin) + "') AND image_id IN (" + _imageId() + ");";
}

}  // namespace

// The order is: store the photo id, require the photo, full or partial clearing, removal of
// taggers, the new results, the attachments, and the status last. Each later step reads the id
// stored first.
TransactionQueries QueryComposer::composeQuery(UpdateImageOperation const& operation) const {
  TransactionQueries queries;
  std::vector<SubQuery>& statements = queries.queries;
  statements.push_back(_plain(std::string(texts::kCreateTempVariables)));
  QueryParameters parameters;
  int index = 0;
  // index counts the placeholders already used, so that the image selection numbers its parameters
  // from there.
  std::string const image = _createSelectImageIdQuery(operation.image(), parameters, index);
  // OR REPLACE overwrites an 'image_id' left in the key/value table by an earlier statement.
  statements.emplace_back(
      "INSERT OR REPLACE INTO temp_variables (key, value) VALUES ('image_id', (" + image + "));",
      std::move(parameters));

  // These checks come before any delete, so an unknown photo fails the transaction before anything
  // changes.
  _appendRequireStoredImage(queries);
  if (operation.fullUpdate()) {
    _appendFullUpdate(statements, operation);
  } else {
    // In a partial update, each plug-in that ran again loses this photo's tag relations, unless it
    // is listed in taggersToKeepAnnotations.
    for (PluginVersion const& plugin : operation.plugins()) {
      if (operation.taggersToKeepAnnotations().count(plugin.first) != 0) continue;
      statements.push_back(_plain(_deleteOfPlugin("annotation_relations", plugin.first)));
    }
  }
  // This runs in both modes: a removed tagger loses both its tags and its plug-in relation for
  // this photo.
  for (std::string const& tagger : operation.taggersToRemove()) {
    statements.push_back(_plain(_deleteOfPlugin("annotation_relations", tagger)));
    statements.push_back(_plain(_deleteOfPlugin("images_plugins_relations", tagger)));
  }

  // The update passes no additional regions.
  _createAddUpdateOrCompleteImageQueries(
      queries, /*respectUserAnnotations=*/true, operation.plugins(), operation.taggingResultMap(),
      operation.regionFeaturesMap(), {}, operation.existingRegionsMap(),
      operation.exchangeRegionsMap());

  // Attachments whose region the photo no longer has go; the others become
  // tag relations again, with the plug-in relations they need.
  statements.push_back(_plain(
      " DELETE FROM images_annotations_attachments WHERE image_id = ( " + _imageId() +
      " ) AND region_id NOT IN ( SELECT region_id FROM region_relations WHERE image_id = ( " +
      _imageId() + " ) ) "));
  // The plug-in relations are restored before the tag relations that refer to them.
  statements.push_back(_plain(
      " INSERT OR IGNORE INTO images_plugins_relations (image_id, plugin_id) SELECT DISTINCT "
      "image_id, plugin_id FROM images_annotations_attachments WHERE image_id IN ( " +
      _imageId() + " );"));
  statements.push_back(_plain(
      " INSERT OR IGNORE INTO annotations_plugins_relations (annotation_id, plugin_id) SELECT "
      "DISTINCT annotation_id, plugin_id FROM images_annotations_attachments WHERE image_id IN ( " +
      _imageId() + " );"));
  statements.push_back(
      _plain(" INSERT OR IGNORE INTO annotation_relations (image_id, region_id, annotation_id, "
             "plugin_id, confidence) SELECT image_id, region_id, annotation_id, plugin_id, 1 as "
             "confidence FROM images_annotations_attachments WHERE image_id IN ( " +
             _imageId() + " );"));
  // The photo only counts as analysed once every earlier statement has succeeded in the same
  // transaction.
  statements.push_back(_plain(
      " UPDATE images SET analysis_status = " + std::to_string(utility::ANALYSIS_STATUS_ANALYZED) +
      " WHERE id IN (" + _imageId() + ");"));
  return queries;
}

// This is a single statement, so it runs without an explicit transaction. The status is written
// into the text as its int value.
TransactionQueries QueryComposer::composeQuery(SetAnalysisStatusOperation const& operation) const {
  QueryParameters parameters;
  int index = 0;
  std::string const image = _createSelectImageIdQuery(operation.image(), parameters, index);
  return TransactionQueries{
      SubQuery("UPDATE images SET analysis_status = " +
                   std::to_string(static_cast<int>(operation.analysisStatus())) + " WHERE id = (" +
                   image + ")",
               std::move(parameters))};
}

// A second error for the same file URI replaces the first record.
TransactionQueries QueryComposer::composeQuery(AddErrorImageOperation const& operation) const {
  // Without a custom id, 0 is passed to customIdText. The file URI is bound as ?1.
  return TransactionQueries{_createQuery(
      "INSERT OR REPLACE into error_images (file_uri, custom_id, error_code) VALUES (?1, " +
          customIdText(operation.hasCustomId() ? operation.customId() : 0ULL) + ", " +
          std::to_string(static_cast<int>(operation.errorCode())) + ") ",
      _createQueryParameter(operation.fileUri()))};
}

// The id is written into the text, and the thumbnail bytes are bound as blob ?1.
TransactionQueries QueryComposer::composeQuery(AddThumbnailOperation const& operation) const {
  return TransactionQueries{
      _createQuery("INSERT INTO thumbnails (image_id, thumbnail_data) VALUES ('" +
                       std::to_string(operation.imageId()) + "',?1);",
                   _createBlobParameter(operation.thumbnailData()))};
}

}  // namespace qor::tessiv::engine::database::sqlite

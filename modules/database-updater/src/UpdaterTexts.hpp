#pragma once

// Every fixed text of the database updater: its log lines and error texts,
// its statements (as patterns) and the fixed names and values of the regions
// migration. Stored files, logs and callers rely on them byte for byte; the
// tests hold the statements run against their expected texts. A text that
// ends in a value is written up to that value; a text with a value inside it
// is a function that returns the whole text.

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace qor::tessiv::tools::texts {

// clang-format off
// On the engine's log stream "tessiv_log", before the connection's indented lines.
inline constexpr unsigned         kLogIndent               = 0;

// executeSimpleSqlQueries: the statements of a failed run, one a line (see
// updaterFailed below).
inline constexpr std::string_view kStatementSeparator      = "\n";

// Column names: the file's own, asked with PRAGMA table_info; the first name
// of each list that the table has wins, the first when it has none.
inline constexpr std::string_view kTableInfo               = "PRAGMA table_info({table})";
inline constexpr std::string_view kTableInfoNameColumn     = "name";
inline constexpr std::string_view kPluginsTable            = "plugins";
inline constexpr std::string_view kAnnotationsTable        = "annotations";
inline constexpr std::array<std::string_view, 2> kPluginNameColumns     = {"name", "plugin_name"};
inline constexpr std::array<std::string_view, 2> kAnnotationNameColumns = {"name", "annotation"};

// Statements are patterns: fill() (StatementPattern.hpp) puts the values in
// place of the {NAME} fields; quotes inside names are doubled by the caller.
// addTableAnnotationsPluginsRelations, one statement per relation; {A} and {P}
// are the name columns of annotations and plugins.
inline constexpr std::string_view kRelateByName            = "INSERT OR IGNORE INTO annotations_plugins_relations (annotation_id, plugin_id) VALUES ((SELECT annotations.id FROM annotations WHERE annotations.{A} = '{annotation}'), (SELECT plugins.id FROM plugins WHERE plugins.{P} = '{plugin}'));";
inline constexpr std::string_view kRenamePlugin            = "UPDATE OR IGNORE plugins SET {P} = '{new}' WHERE {P} = '{old}';";

// The migration frame.
inline constexpr std::string_view kLogMigrate              = "migrateDatabase: migrate old database: ";
inline constexpr std::string_view kLogTemporary            = "migrateDatabase: temporary new database: ";
inline constexpr std::string_view kLogReplace              = "migrateDatabase: replace old database";
inline constexpr std::string_view kAttach                  = "ATTACH DATABASE ?1 AS new";
inline constexpr std::string_view kJournalOff              = "PRAGMA new.journal_mode=OFF";
inline constexpr std::string_view kSynchronousOff          = "PRAGMA new.synchronous=OFF";
inline constexpr std::string_view kJournalWal              = "PRAGMA new.journal_mode=WAL";
inline constexpr std::string_view kCheckpoint              = "PRAGMA new.wal_checkpoint(TRUNCATE)";
inline constexpr std::string_view kDetach                  = "DETACH DATABASE new";
inline constexpr std::string_view kRemoveBackupFailed      = "migrateDatabase: unable to remove existing old backup: ";
inline constexpr std::string_view kBackupFailed            = "migrateDatabase: unable to create backup of old database: ";
inline constexpr std::string_view kMoveFailed              = "migrateDatabase: unable to move migrated database: ";
inline constexpr std::string_view kTemporaryFailed         = "migrateDatabase: unable to create temporary new database: ";
inline constexpr std::string_view kSchemaFailed            = "migrateDatabase: unable to create the schema of the temporary new database: ";
inline constexpr std::string_view kStillOpen               = "migrateDatabase: database is still open elsewhere: ";
inline constexpr std::string_view kSyncFailed              = "migrateDatabase: unable to flush to disk: ";

// Names of the migration's files beside the database "<name>": the new file
// "<name>.migration-XXXXXX" (six letters or digits), SQLite's files beside it
// and the backup being made "<name>.migration-XXXXXX.backup".
inline constexpr std::string_view kTemporaryInfix          = ".migration-";
inline constexpr std::string_view kTemporaryRandom         = "XXXXXX";
inline constexpr std::string_view kBackupStagingSuffix     = ".backup";
inline constexpr std::array<std::string_view, 5> kTemporarySuffixes = {"", "-wal", "-shm", "-journal", ".backup"};
inline constexpr std::array<std::string_view, 2> kOpenElsewhereSuffixes = {"-wal", "-journal"};

// The regions migration's copy step.
inline constexpr std::string_view kSelectTables            = "SELECT name FROM main.sqlite_master WHERE type='table'";
inline constexpr std::string_view kOldSchemaTable          = "segmentations";
inline constexpr std::string_view kAlreadyUpdated          = "migrateToRegionsUpdate: Table \"segmentations\" does not exist. Database seems to be already updated.";
inline constexpr std::string_view kAddFeatureTable         = "migrateToRegionsUpdate: add feature table: ";
inline constexpr std::string_view kAddBitcodeTable         = "migrateToRegionsUpdate: add bitcode table: ";
inline constexpr std::string_view kSkipTable               = "migrateToRegionsUpdate: skip table with a name that is no engine table name: ";
inline constexpr std::string_view kNewSchema               = "new";

inline constexpr std::string_view kWholeImageSegmenter     = "WholeImageSegmenter";
inline constexpr std::string_view kSceneContentTagger      = "SceneContentTagger";
inline constexpr std::string_view kRegionId                = "1";
inline constexpr std::string_view kAnalysisStatus          = "1";
inline constexpr std::string_view kOldPluginName           = "ColorHistogramGridExtractor";
inline constexpr std::string_view kNewPluginName           = "ColorHistogramExtractor";
inline constexpr std::string_view kOldBitcodeMapper        = "LevelHashMapper_ColorHistogramGridExtractor_C128Q4";
inline constexpr std::string_view kNewBitcodeMapper        = "LevelHashMapper_ColorHistogramExtractor_C128Q4";

// (old annotation, new annotation of kSceneContentTagger), in this order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kTagPairs = {{
    {"portrait_headgear",   "headgear"},
    {"portrait_bearded",    "beard"},
    {"portrait_sunglasses", "sunglasses"},
    {"restaurant_outdoor",  "restaurant"},
    {"church_outdoor",      "church"},
}};

// The copy into the new schema, in the order it runs (each statement's rows
// refer to rows of earlier ones): {S} is the id of the whole-image plug-in,
// {R} the region id, {O} and {N} an old and a new annotation, {T} an old table
// name and {T2} its new one.
inline constexpr std::string_view kCopyPlugins             = "INSERT INTO new.plugins(id, plugin_name, major_version, minor_version) SELECT id, plugin_name, 0 AS major_version, 1 AS minor_version FROM main.plugins";
inline constexpr std::string_view kRenameColorHistogram    = "UPDATE new.plugins set plugin_name = '{new}' WHERE plugin_name = '{old}'";
inline constexpr std::string_view kAddWholeImagePlugin     = "INSERT INTO new.plugins(plugin_name, major_version, minor_version) VALUES ('WholeImageSegmenter', 0, 1);";
inline constexpr std::string_view kLastInsertRowId         = "SELECT last_insert_rowid()";
inline constexpr std::string_view kCopyAnnotations         = "INSERT INTO new.annotations(id, annotation) SELECT id, annotation FROM main.annotations";
inline constexpr std::string_view kCopyAnnotationPlugins   = "INSERT INTO new.annotations_plugins_relations(annotation_id, plugin_id) SELECT annotation_id, plugin_id FROM main.annotations_plugins_relations";
inline constexpr std::string_view kAddRegion               = "INSERT INTO new.regions(id, region_number, region_data, region_type) VALUES ({R}, 0, '{region}', {type})";
inline constexpr std::string_view kCopyImages              = "INSERT INTO new.images(id, file_uri, custom_id, analysis_status) SELECT id, file_uri, custom_id, {status} FROM main.images";
inline constexpr std::string_view kCopyImagePlugins        = "INSERT INTO new.images_plugins_relations(image_id, plugin_id) SELECT image_id, plugin_id FROM main.images_plugins_relations";
inline constexpr std::string_view kAddImagePlugin          = "INSERT INTO new.images_plugins_relations(image_id, plugin_id) SELECT id, {S} as plugin_id FROM main.images";
inline constexpr std::string_view kAddRegionRelations      = "INSERT INTO new.region_relations(image_id, region_id, plugin_id) SELECT id, {R} as region_id, {S} as plugin_id from main.images";
// Before the tags: the (annotation, plug-in) pair of every tag relation, which
// the new schema's foreign key asks for and older files may lack.
inline constexpr std::string_view kAddTagPairs             = "INSERT OR IGNORE INTO new.annotations_plugins_relations(annotation_id, plugin_id) SELECT DISTINCT annotation_id, plugin_id FROM main.annotation_relations";
inline constexpr std::string_view kCopyTags                = "INSERT INTO new.annotation_relations(image_id, region_id, annotation_id, plugin_id, confidence) SELECT image_id, {R} as region_id, annotation_id, plugin_id, confidence from main.annotation_relations";
inline constexpr std::string_view kCopyThumbnails          = "INSERT INTO new.thumbnails(image_id, thumbnail_data) SELECT image_id, thumbnail_data from main.thumbnails";
inline constexpr std::string_view kAddAnnotation           = "INSERT OR IGNORE INTO new.annotations(annotation) VALUES('{N}')";
inline constexpr std::string_view kRelateAnnotation        = "INSERT OR IGNORE INTO new.annotations_plugins_relations(annotation_id, plugin_id) VALUES((SELECT id FROM new.annotations WHERE annotation = '{N}'),(SELECT id FROM new.plugins WHERE plugin_name = '{tagger}'))";
// Also relates the new annotation to every other plug-in whose tags of the
// old one the next statement copies.
inline constexpr std::string_view kRelateTaggers           = "INSERT OR IGNORE INTO new.annotations_plugins_relations(annotation_id, plugin_id) SELECT DISTINCT annotations_new.id, new.annotation_relations.plugin_id FROM new.annotation_relations JOIN new.annotations as annotations_old ON new.annotation_relations.annotation_id = annotations_old.id, new.annotations as annotations_new WHERE annotations_old.annotation = '{O}' AND annotations_new.annotation = '{N}'";
inline constexpr std::string_view kCopyTag                 = "INSERT OR IGNORE INTO new.annotation_relations(image_id, region_id, annotation_id, plugin_id, confidence) SELECT image_id, region_id, annotations_new.id, plugin_id, confidence FROM   new.annotation_relations JOIN new.annotations as annotations_old ON new.annotation_relations.annotation_id = annotations_old.id,  new.annotations as annotations_new   WHERE annotations_old.annotation = '{O}'   AND annotations_new.annotation = '{N}'";
inline constexpr std::string_view kCopyFeatures            = "INSERT INTO new.{T2}(image_id, region_id, feature_data) SELECT image_id, {R} as region_id, feature_data from main.{T}";
inline constexpr std::string_view kCopyBitcodes            = "INSERT INTO new.{T2}(image_id, region_id, bitcode_data) SELECT image_id, {R} as region_id, bitcode_data from main.{T}";
// clang-format on

inline std::string updaterFailed(std::string_view statements, std::string_view error) {
  return "DatabaseUpdater: " + std::string(statements) + ": " + std::string(error);
}
// The two files of a move or a copy, as the migration's failures name them.
inline std::string fromTo(std::string_view from, std::string_view to) {
  return std::string(from) + " -> " + std::string(to);
}
inline std::string expectedSingleColumn(std::string_view statement) {
  return "migrateToRegionsUpdate: " + std::string(statement) + ": expected single column result";
}
inline std::string expectedSingleRow(std::string_view statements) {
  return "migrateToRegionsUpdate: " + std::string(statements) + ": expected single row result";
}

}  // namespace qor::tessiv::tools::texts

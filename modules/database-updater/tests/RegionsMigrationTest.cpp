// The migration of a pre-regions engine database: every row checked against
// the original, the statements that run, the mended tag relations, the file
// swap with its backup and refusals, and files that need no migration.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MigrationFrame.hpp"
#include "UpdaterTestSupport.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/segmentation/RegionSerialization.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"
#include "qor/tessiv/engine/database/utility/SchemaUpdatePlan.hpp"
#include "qor/tessiv/tools/DatabaseUpdater.hpp"

namespace qor::tessiv::testing {
namespace {

namespace fs = std::filesystem;
using error_handling::StatusCodes;
using tools::DatabaseUpdater;
using tools::detail::migrateToRegions;
using tools::detail::MigrationOptions;

using Rows = std::vector<std::string>;

// The stored text of the whole-image region every photo gets.
std::string _wholeImageRegion() {
  // The expected statements and rows use this text rather than a fixed literal, so they follow
  // whatever serializeImageRegion produces for the same region.
  return algorithms::segmentation::serializeImageRegion(
      std::make_shared<algorithms::segmentation::RectangularImageRegion>(
          "WholeImageSegmenter", 0, 1, algorithms::segmentation::RegionPoint{0.0f, 0.0f}, 1.0f,
          1.0f));
}

// The copy into the new schema for pre-regions.sql exactly as the migration is
// specified (S = 7, the next plug-in id), without the statements that add
// the missing (annotation, plug-in) pairs.
Rows _writtenStatements() {
  // Kept in the migration's order because the statement log is compared line by line. The plug-in
  // copy and its rename come first. Then WholeImageSegmenter is inserted and its rowid read back,
  // which is 7 after the six old plug-ins. Annotations follow, then the single region 1, then
  // photos, with every photo tied to plug-in 7 and region 1.
  Rows statements = {
      "SELECT name FROM main.sqlite_master WHERE type='table'",
      "INSERT INTO new.plugins(id, plugin_name, major_version, minor_version) SELECT id, "
      "plugin_name, 0 AS major_version, 1 AS minor_version FROM main.plugins",
      "UPDATE new.plugins set plugin_name = 'ColorHistogramExtractor' WHERE plugin_name = "
      "'ColorHistogramGridExtractor'",
      "INSERT INTO new.plugins(plugin_name, major_version, minor_version) VALUES "
      "('WholeImageSegmenter', 0, 1);",
      "SELECT last_insert_rowid()",
      "INSERT INTO new.annotations(id, annotation) SELECT id, annotation FROM main.annotations",
      "INSERT INTO new.annotations_plugins_relations(annotation_id, plugin_id) SELECT "
      "annotation_id, plugin_id FROM main.annotations_plugins_relations",
      "INSERT INTO new.regions(id, region_number, region_data, region_type) VALUES (1, 0, '" +
          _wholeImageRegion() + "', 1)",
      "INSERT INTO new.images(id, file_uri, custom_id, analysis_status) SELECT id, file_uri, "
      "custom_id, 1 FROM main.images",
      "INSERT INTO new.images_plugins_relations(image_id, plugin_id) SELECT image_id, plugin_id "
      "FROM main.images_plugins_relations",
      "INSERT INTO new.images_plugins_relations(image_id, plugin_id) SELECT id, 7 as plugin_id "
      "FROM main.images",
      "INSERT INTO new.region_relations(image_id, region_id, plugin_id) SELECT id, 1 as "
      "region_id, 7 as plugin_id from main.images",
      "INSERT INTO new.annotation_relations(image_id, region_id, annotation_id, plugin_id, "
      "confidence) SELECT image_id, 1 as region_id, annotation_id, plugin_id, confidence from "
      "main.annotation_relations",
      "INSERT INTO new.thumbnails(image_id, thumbnail_data) SELECT image_id, thumbnail_data from "
      "main.thumbnails",
  };
  // Each old tag name yields three statements. The first adds the new annotation if it is missing.
  // The second relates the new annotation to SceneContentTagger. The third copies every tag of the
  // old annotation to the new one with the same photo, region, plug-in and confidence. The old
  // tags are not removed. The irregular spacing inside these strings is deliberate: the log
  // comparison is textual.
  for (auto const& [o, n] : {std::pair<std::string, std::string>{"portrait_headgear", "headgear"},
                             {"portrait_bearded", "beard"},
                             {"portrait_sunglasses", "sunglasses"},
                             {"restaurant_outdoor", "restaurant"},
                             {"church_outdoor", "church"}}) {
    statements.push_back("INSERT OR IGNORE INTO new.annotations(annotation) VALUES('" + n + "')");
    statements.push_back(
        "INSERT OR IGNORE INTO new.annotations_plugins_relations(annotation_id, plugin_id) "
        "VALUES((SELECT id FROM new.annotations WHERE annotation = '" +
        n + "'),(SELECT id FROM new.plugins WHERE plugin_name = 'SceneContentTagger'))");
    statements.push_back(
        "INSERT OR IGNORE INTO new.annotation_relations(image_id, region_id, annotation_id, "
        "plugin_id, confidence) SELECT image_id, region_id, annotations_new.id, plugin_id, "
        "confidence FROM   new.annotation_relations JOIN new.annotations as annotations_old ON "
        "new.annotation_relations.annotation_id = annotations_old.id,  new.annotations as "
        "annotations_new   WHERE annotations_old.annotation = '" +
        o + "'   AND annotations_new.annotation = '" + n + "'");
  }
  // kind "feature" selects feature_data and any other kind bitcode_data. Each table is created in
  // the new file keyed by photo and region, with a foreign key to region_relations. Its rows are
  // then copied with region 1, the only region the migration creates.
  auto const table = [&statements](std::string const& kind, std::string const& from,
                                   std::string const& to) {
    std::string const data = kind == "feature" ? "feature_data" : "bitcode_data";
    statements.push_back("CREATE TABLE IF NOT EXISTS new." + to +
                         " (image_id INTEGER NOT NULL, region_id INTEGER NOT NULL, " + data +
                         " BLOB NOT NULL,  PRIMARY KEY (image_id, region_id),  FOREIGN KEY "
                         "(image_id, region_id) REFERENCES region_relations(image_id, region_id) "
                         "ON DELETE CASCADE);");
    statements.push_back("INSERT INTO new." + to + "(image_id, region_id, " + data +
                         ") SELECT image_id, 1 as region_id, " + data + " from main." + from);
  };
  // The from and to names differ where ColorHistogramGridExtractor becomes
  // ColorHistogramExtractor, matching the plug-in rename above.
  table("feature", "SceneEmbeddingExtractor_descriptors", "SceneEmbeddingExtractor_descriptors");
  table("feature", "ColorHistogramGridExtractor_descriptors",
        "ColorHistogramExtractor_descriptors");
  table("bitcode", "LevelHashMapper_ColorHistogramGridExtractor_C128Q4_bitcodes",
        "LevelHashMapper_ColorHistogramExtractor_C128Q4_bitcodes");
  table("bitcode", "LevelHashMapper_SceneEmbeddingExtractor_C128Q4_bitcodes",
        "LevelHashMapper_SceneEmbeddingExtractor_C128Q4_bitcodes");
  return statements;
}

// The same with the pairs added: before the tags are copied, and before each
// renamed tag is copied.
Rows _mendedStatements() {
  // Builds the statements the migration actually logs. Before the bulk tag copy it adds every
  // distinct (annotation, plug-in) pair the old tags use. Before each renamed-tag copy it adds the
  // pairs the new annotation will need.
  Rows statements;
  for (auto const& statement : _writtenStatements()) {
    // Matches only the bulk copy; the renamed-tag copies start with "INSERT OR IGNORE" and are
    // caught below.
    if (statement.starts_with("INSERT INTO new.annotation_relations")) {
      statements.push_back(
          "INSERT OR IGNORE INTO new.annotations_plugins_relations(annotation_id, plugin_id) "
          "SELECT DISTINCT annotation_id, plugin_id FROM main.annotation_relations");
    }
    if (statement.starts_with("INSERT OR IGNORE INTO new.annotation_relations")) {
      // Both search prefixes are 30 characters long, so o and n land just after the opening quote.
      // For the church_outdoor statement, the substrings up to the next quote give church_outdoor
      // and church.
      auto const o = statement.find("annotations_old.annotation = '") + 30;
      auto const n = statement.find("annotations_new.annotation = '") + 30;
      statements.push_back(
          "INSERT OR IGNORE INTO new.annotations_plugins_relations(annotation_id, plugin_id) "
          "SELECT DISTINCT annotations_new.id, new.annotation_relations.plugin_id FROM "
          "new.annotation_relations JOIN new.annotations as annotations_old ON "
          "new.annotation_relations.annotation_id = annotations_old.id, new.annotations as "
          "annotations_new WHERE annotations_old.annotation = '" +
          statement.substr(o, statement.find('\'', o) - o) +
          "' AND annotations_new.annotation = '" +
          statement.substr(n, statement.find('\'', n) - n) + "'");
    }
    // The original statement always follows any pair statement inserted before it, so the pairs
    // exist before the foreign key is checked.
    statements.push_back(statement);
  }
  return statements;
}

// Expected rows of a migrated pre-regions.sql (attached as "old") against the
// migrated file: the copies of the original rows and the migration's
// additions. S = 7; the new annotations take the ids after the old ones.
struct TableCheck {
  // Names the table in failure messages and in the expected table list.
  char const* table;
  // Query over the attached original ("old") giving the rows the migrated table should hold.
  char const* expected;
  // The same columns read from the migrated file, in the same order as the expected query.
  char const* actual;
};

// clang-format off
TableCheck const kPreRegionsRows[] = {
    {"plugins",
     "SELECT id, replace(plugin_name, 'ColorHistogramGridExtractor', 'ColorHistogramExtractor'), 0, 1 FROM old.plugins"
     " UNION ALL VALUES (7, 'WholeImageSegmenter', 0, 1)",
     "SELECT id, plugin_name, major_version, minor_version FROM plugins"},
    {"annotations",
     "SELECT id, annotation FROM old.annotations"
     " UNION ALL VALUES (11, 'headgear'), (12, 'beard'), (13, 'sunglasses'), (14, 'restaurant')",
     "SELECT id, annotation FROM annotations"},
    {"annotations_plugins_relations",
     "SELECT annotation_id, plugin_id FROM old.annotations_plugins_relations"
     " UNION ALL VALUES (11, 1), (12, 1), (13, 1), (14, 1)",
     "SELECT annotation_id, plugin_id FROM annotations_plugins_relations"},
    {"images",
     "SELECT id, file_uri, custom_id, 1 FROM old.images",
     "SELECT id, file_uri, custom_id, analysis_status FROM images"},
    {"images_plugins_relations",
     "SELECT image_id, plugin_id FROM old.images_plugins_relations UNION ALL SELECT id, 7 FROM old.images",
     "SELECT image_id, plugin_id FROM images_plugins_relations"},
    {"region_relations",
     "SELECT id, 1, 7 FROM old.images",
     "SELECT image_id, region_id, plugin_id FROM region_relations"},
    // church_outdoor adds church with its confidence; photo 1's own church tag stays.
    {"annotation_relations",
     "SELECT image_id, 1, annotation_id, plugin_id, confidence FROM old.annotation_relations"
     " UNION ALL VALUES (3, 1, 11, 1, 0.125), (1, 1, 12, 1, 0.9), (2, 1, 14, 1, 0.25), (2, 1, 2, 1, 0.0)",
     "SELECT image_id, region_id, annotation_id, plugin_id, confidence FROM annotation_relations"},
    {"thumbnails",
     "SELECT image_id, thumbnail_data FROM old.thumbnails",
     "SELECT image_id, thumbnail_data FROM thumbnails"},
    {"SceneEmbeddingExtractor_descriptors",
     "SELECT image_id, 1, feature_data FROM old.SceneEmbeddingExtractor_descriptors",
     "SELECT image_id, region_id, feature_data FROM SceneEmbeddingExtractor_descriptors"},
    {"ColorHistogramExtractor_descriptors",
     "SELECT image_id, 1, feature_data FROM old.ColorHistogramGridExtractor_descriptors",
     "SELECT image_id, region_id, feature_data FROM ColorHistogramExtractor_descriptors"},
    {"LevelHashMapper_ColorHistogramExtractor_C128Q4_bitcodes",
     "SELECT image_id, 1, bitcode_data FROM old.LevelHashMapper_ColorHistogramGridExtractor_C128Q4_bitcodes",
     "SELECT image_id, region_id, bitcode_data FROM LevelHashMapper_ColorHistogramExtractor_C128Q4_bitcodes"},
    {"LevelHashMapper_SceneEmbeddingExtractor_C128Q4_bitcodes",
     "SELECT image_id, 1, bitcode_data FROM old.LevelHashMapper_SceneEmbeddingExtractor_C128Q4_bitcodes",
     "SELECT image_id, region_id, bitcode_data FROM LevelHashMapper_SceneEmbeddingExtractor_C128Q4_bitcodes"},
};
// clang-format on

class RegionsMigrationTest : public ::testing::Test {
 protected:
  // The fixture at `path` and an untouched copy of it beside the folder.
  void make(std::vector<std::string> const& fixtures, std::string const& more = "") {
    // Builds the same file twice; the copy sits in another folder so the migration cannot touch it
    // and filesIn(folder) never lists it.
    makeDatabase(path, fixtures, more);
    makeDatabase(original, fixtures, more);
  }

  // Asks SQLite to check the whole file and its foreign keys.
  static void expectSound(RawDb& db) {
    // integrity_check answers a single "ok" when the file is undamaged.
    EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok");
    // foreign_key_check returns one row per unresolved key, so no rows means every key resolves.
    EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());
  }

  TempFolder folder;
  TempFolder elsewhere;
  std::string const path = folder.file("backend.db");
  // The backup sits beside the database, so the folder listing shows whether it was made.
  std::string const backup = path + ".old";
  std::string const original = elsewhere.file("original.db");
};

TEST_F(RegionsMigrationTest, KeepsEveryRowOfThePreRegionsFileAndAddsOnlyTheRegionsLayout) {
  make(kPreRegions);
  DatabaseUpdater::migrateToRegionsUpdate(path, backup, "./");

  // Exactly the database and its backup remain: no temporary migration file, journal or WAL is
  // left in the folder.
  EXPECT_EQ(filesIn(folder.path()), (Rows{"backend.db", "backend.db.old"}));
  EXPECT_EQ(fileContents(backup), fileContents(original));

  TempFolder fresh;
  std::string const schema = fresh.file("schema.db");
  // A newly created engine file serves as the reference for every table the migration does not
  // fill itself.
  ASSERT_EQ(utility::sqliteCreate(schema, true), 0);
  RawDb db(path);
  // The attaches let each check's expected query read the original and the reference within one
  // connection.
  db.exec("ATTACH DATABASE '" + original + "' AS old; ATTACH DATABASE '" + schema + "' AS fresh;");
  for (auto const& check : kPreRegionsRows) {
    EXPECT_EQ(typedRows(db, check.actual), typedRows(db, check.expected)) << check.table;
  }
  EXPECT_EQ(typedRows(db, "SELECT id, region_number, region_data, region_type FROM regions"),
            Rows{"1|0|'" + _wholeImageRegion() + "'|1"});

  // Nothing beyond: the schema's other tables as a new file has them, and no
  // table of the old layout.
  Rows expectedTables = tablesOf(db, "fresh");
  // The checked names include the per-plug-in descriptor and bitcode tables a new file does not
  // have. Sorting and removing duplicates gives the full list the migrated file must match
  // exactly, so no old-layout table survives.
  for (auto const& check : kPreRegionsRows) expectedTables.push_back(check.table);
  std::sort(expectedTables.begin(), expectedTables.end());
  expectedTables.erase(std::unique(expectedTables.begin(), expectedTables.end()),
                       expectedTables.end());
  EXPECT_EQ(tablesOf(db), expectedTables);
  // Unchecked tables must equal a new file's contents. sqlite_sequence is skipped because its
  // AUTOINCREMENT counters reflect the rows inserted, and regions because its row is checked
  // above.
  for (auto const& table : tablesOf(db, "fresh")) {
    bool const checked = std::any_of(std::begin(kPreRegionsRows), std::end(kPreRegionsRows),
                                     [&](TableCheck const& c) { return table == c.table; });
    if (checked || table == "regions" || table == "sqlite_sequence") continue;
    EXPECT_EQ(typedRows(db, "SELECT * FROM main." + table),
              typedRows(db, "SELECT * FROM fresh." + table))
        << table;
  }
  // The triggers counted the photos of every tag as they were copied.
  EXPECT_TRUE(db.rows("SELECT id FROM annotations WHERE images_count != (SELECT count(DISTINCT "
                      "image_id) FROM annotation_relations WHERE annotation_id = annotations.id)")
                  .empty());
  expectSound(db);
  EXPECT_EQ(db.value("PRAGMA journal_mode"), "wal");

  auto const markers = db.rows("SELECT processed_update FROM database_update_info");
  // With the recorded markers, no schema step remains to run, so the migrated file counts as fully
  // up to date.
  EXPECT_TRUE(utility::schemaStepsToRun({markers.begin(), markers.end()}).empty());
}

TEST_F(RegionsMigrationTest, RunsItsStatementsInOrderAndLogsEachStep) {
  make(kPreRegions);
  LogCapture log;
  DatabaseUpdater::migrateToRegionsUpdate(path, backup, "./");

  // The new file is attached by a bound parameter, so its path never becomes statement text.
  // Journal and sync are off during the copy, and WAL is restored afterwards.
  Rows expected = {"ATTACH DATABASE ?1 AS new", "PRAGMA new.journal_mode=OFF",
                   "PRAGMA new.synchronous=OFF"};
  for (auto const& statement : _mendedStatements()) expected.push_back(statement);
  expected.push_back("PRAGMA new.journal_mode=WAL");
  expected.push_back("PRAGMA new.wal_checkpoint(TRUNCATE)");
  expected.push_back("DETACH DATABASE new");
  EXPECT_EQ(log.statements(), expected);

  // The updater's own lines, at indent 0.
  Rows updaterLines;
  for (auto const& line : log.lines()) {
    // Keeps only lines logged by migrateDatabase and migrateToRegionsUpdate.
    if (line.find("] - migrate") != std::string::npos) updaterLines.push_back(line);
  }
  // Two opening lines, one per table the table helper adds (four), and the closing replace line.
  ASSERT_EQ(updaterLines.size(), 7u);
  EXPECT_EQ(updaterLines[0], "[DEBUG] - migrateDatabase: migrate old database: \"" + path + "\"");
  // Only a prefix is checked because the temporary name ends in a part that changes from run to
  // run.
  EXPECT_EQ(updaterLines[1].rfind(
                "[DEBUG] - migrateDatabase: temporary new database: \"" + path + ".migration-", 0),
            0u);
  EXPECT_EQ(updaterLines.back(), "[DEBUG] - migrateDatabase: replace old database");
  EXPECT_EQ(Rows(updaterLines.begin() + 2, updaterLines.end() - 1),
            (Rows{"[DEBUG] - migrateToRegionsUpdate: add feature table: "
                  "\"SceneEmbeddingExtractor_descriptors\"",
                  "[DEBUG] - migrateToRegionsUpdate: add feature table: "
                  "\"ColorHistogramExtractor_descriptors\"",
                  "[DEBUG] - migrateToRegionsUpdate: add bitcode table: "
                  "\"LevelHashMapper_ColorHistogramExtractor_C128Q4_bitcodes\"",
                  "[DEBUG] - migrateToRegionsUpdate: add bitcode table: "
                  "\"LevelHashMapper_SceneEmbeddingExtractor_C128Q4_bitcodes\""}));
}

// Where every tag's pair exists, the added statements change nothing: the
// result equals the written statements run by hand on the same file.
TEST_F(RegionsMigrationTest, AFileHoldingEveryPairComesOutAsWritten) {
  make(kPreRegions);
  std::string const byHand = elsewhere.file("by-hand.db");
  ASSERT_EQ(utility::sqliteCreate(byHand, true), 0);
  {
    RawDb db(original);
    // Foreign keys are on, so a tag without its pair would fail here. The written statements
    // succeed because pre-regions.sql holds every pair, and the migration's added INSERT OR
    // IGNOREs then change nothing.
    db.exec("PRAGMA foreign_keys = ON; ATTACH DATABASE '" + byHand + "' AS new;");
    for (auto const& statement : _writtenStatements()) db.exec(statement);
    db.exec("DETACH DATABASE new;");
  }
  DatabaseUpdater::migrateToRegionsUpdate(path, backup, "./");
  // Byte equality with the hand-made file shows the added statements write nothing when every pair
  // exists.
  EXPECT_EQ(fileContents(path), fileContents(byHand));
}

// A tag whose (annotation, plug-in) pair had no relation row failed the new
// schema's foreign key, and with it the whole migration, on every run.
TEST_F(RegionsMigrationTest, TagsWithoutTheirPluginPairAreMigratedWithThePair) {
  make({"pre-regions-schema.sql", "pre-regions.sql", "missing-pairs.sql"});
  DatabaseUpdater::migrateToRegionsUpdate(path, backup, "./");
  RawDb db(path);
  expectSound(db);
  db.exec("ATTACH DATABASE '" + original + "' AS old;");
  // Blue by ColorPaletteTagger, church_outdoor by PortraitTagger, and church
  // by PortraitTagger for the tag it copies.
  EXPECT_EQ(typedRows(db,
                      "SELECT annotation_id, plugin_id FROM annotations_plugins_relations EXCEPT "
                      "SELECT annotation_id, plugin_id FROM old.annotations_plugins_relations"),
            sorted({"1|2", "11|3", "12|1", "13|1", "14|1", "15|1", "2|2"}));
  // Confidences print with 17 significant digits, which is how the stored doubles read back.
  EXPECT_EQ(typedRows(db,
                      "SELECT image_id, annotation_id, plugin_id, confidence FROM "
                      "annotation_relations WHERE image_id = 3 AND plugin_id IN (2, 3)"),
            sorted({"3|1|2|0.40000000000000002", "3|10|2|0.10000000000000001",
                    "3|11|3|0.59999999999999998", "3|2|2|0.40000000000000002"}));
}

TEST_F(RegionsMigrationTest, AFileWithoutPhotosGetsThePluginsAndTheWholeImageRegion) {
  // Removes every row tied to a photo in each per-photo table the fixtures hold, leaving plug-ins
  // and annotations.
  make(kPreRegions,
       "DELETE FROM annotation_relations; DELETE FROM segmentations; DELETE FROM thumbnails;"
       "DELETE FROM SceneEmbeddingExtractor_descriptors; DELETE FROM _descriptors; DELETE FROM "
       "ColorHistogramGridExtractor_descriptors; DELETE FROM _bitcodes; DELETE FROM "
       "LevelHashMapper_ColorHistogramGridExtractor_C128Q4_bitcodes; DELETE FROM "
       "LevelHashMapper_SceneEmbeddingExtractor_C128Q4_bitcodes; DELETE FROM "
       "images_plugins_relations; DELETE FROM images;");
  DatabaseUpdater::migrateToRegionsUpdate(path, backup, "./");
  RawDb db(path);
  // The six old plug-ins plus WholeImageSegmenter; region 1 is created even with no photo to point
  // at it.
  EXPECT_EQ(db.value("SELECT count(*) FROM plugins"), "7");
  EXPECT_EQ(db.value("SELECT plugin_name FROM plugins WHERE id = 7"), "WholeImageSegmenter");
  EXPECT_EQ(db.value("SELECT group_concat(id) FROM regions"), "1");
  for (auto const* table : {"images", "images_plugins_relations", "region_relations",
                            "annotation_relations", "thumbnails"}) {
    EXPECT_EQ(db.value(std::string("SELECT count(*) FROM ") + table), "0") << table;
  }
}

TEST_F(RegionsMigrationTest, AnAlreadyMigratedFileIsLeftAsItIs) {
  // An engine-made file has no segmentations table. The migration logs that as an error and
  // returns without throwing, leaving the file and folder untouched.
  ASSERT_EQ(utility::sqliteCreate(path, true), 0);
  RawDb(path).exec(
      "INSERT INTO images (id, file_uri, custom_id, analysis_status) VALUES (1, 'file:///a.jpg', "
      "5, 1);");
  auto const before = fileContents(path);
  LogCapture log;
  DatabaseUpdater::migrateToRegionsUpdate(path, backup, "./");
  EXPECT_EQ(fileContents(path), before);
  EXPECT_EQ(filesIn(folder.path()), Rows{"backend.db"});
  auto const lines = log.lines();
  EXPECT_NE(
      std::find(
          lines.begin(), lines.end(),
          "[ ### ERROR ### ] - migrateToRegionsUpdate: Table \"segmentations\" does not exist. "
          "Database seems to be already updated."),
      lines.end());
}

TEST_F(RegionsMigrationTest, AFileWithoutTheRelationTableMigratesOnlyAfterThe126Step) {
  make(kPreRegions, "DROP TABLE annotations_plugins_relations;");
  // Without the relation table the copy of pairs fails. The error carries that statement and
  // SQLite's message, and the file stays as it was with no backup or temporary file.
  auto const error = thrown([&] { DatabaseUpdater::migrateToRegionsUpdate(path, backup, "./"); });
  EXPECT_EQ(error.statusCode(), StatusCodes::DATABASE_OPERATION_FAILED);
  std::string const& text = error.description();
  EXPECT_EQ(
      text.rfind("DatabaseUpdater: INSERT INTO new.annotations_plugins_relations(annotation_id, "
                 "plugin_id) SELECT annotation_id, plugin_id FROM "
                 "main.annotations_plugins_relations: ",
                 0),
      0u)
      << text;
  EXPECT_TRUE(text.ends_with("no such table: main.annotations_plugins_relations")) << text;
  EXPECT_EQ(fileContents(path), fileContents(original));
  EXPECT_EQ(filesIn(folder.path()), Rows{"backend.db"});

  {
    // Running the 1.2.6 step creates the relation table, after which the same migration succeeds.
    DatabaseUpdater updater(path);
    updater.renamePlugin("PortraitLegacyTagger", "PortraitTagger");
    updater.renamePlugin("SceneContentLegacyTagger", "SceneContentTagger");
    updater.addTableAnnotationsPluginsRelations(
        {{"PortraitTagger", {"Face", "Smile"}}, {"SceneContentTagger", {"church_outdoor"}}});
  }
  DatabaseUpdater::migrateToRegionsUpdate(path, backup, "./");
  RawDb db(path);
  expectSound(db);
  EXPECT_EQ(db.value("SELECT count(*) FROM annotation_relations"), "14");
}

TEST_F(RegionsMigrationTest, TheBackupReplacesAFileOrLinkAtTheBackupPath) {
  makeDatabase(original, kPreRegions);
  std::string const target = elsewhere.file("target");
  RawDb(target).exec("CREATE TABLE kept (x); INSERT INTO kept VALUES (1);");
  auto const targetContents = fileContents(target);
  // Each case starts from a fresh database and backup path and removes both at the end, so the
  // second pass sees no leftovers of the first.
  for (bool const link : {false, true}) {
    SCOPED_TRACE(link ? "link" : "file");
    makeDatabase(path, kPreRegions);
    fs::remove(backup);
    if (link) {
      // A link at the backup path must be replaced, not written through: the target's contents are
      // checked unchanged below.
      fs::create_symlink(target, backup);
    } else {
      RawDb(backup).exec("CREATE TABLE stale (x);");
    }
    DatabaseUpdater::migrateToRegionsUpdate(path, backup, "./");
    EXPECT_FALSE(fs::is_symlink(backup));
    EXPECT_EQ(fileContents(backup), fileContents(original));
    EXPECT_EQ(fileContents(target), targetContents);
    fs::remove(path);
    fs::remove(backup);
  }
}

TEST_F(RegionsMigrationTest, NothingMovesWhenTheBackupPathCannotBeReplaced) {
  make(kPreRegions);
  // A non-empty directory cannot be removed as a file. The migration must stop before moving
  // anything, and the directory stays in the listing.
  fs::create_directories(backup + "/inside");
  auto const error = thrown([&] { DatabaseUpdater::migrateToRegionsUpdate(path, backup, "./"); });
  EXPECT_EQ(error.statusCode(), StatusCodes::DATABASE_IO_ERROR);
  EXPECT_EQ(error.description(),
            "migrateDatabase: unable to remove existing old backup: " + backup);
  EXPECT_EQ(fileContents(path), fileContents(original));
  EXPECT_EQ(filesIn(folder.path()), (Rows{"backend.db", "backend.db.old"}));
}

TEST_F(RegionsMigrationTest, NothingMovesWhileTheDatabaseIsOpenElsewhere) {
  make(kPreRegions);
  {
    RawDb other(path);
    // Makes the other connection actually read the file, so the migration sees it open.
    other.exec("SELECT count(*) FROM images;");
    auto const error = thrown([&] { DatabaseUpdater::migrateToRegionsUpdate(path, backup, "./"); });
    EXPECT_EQ(error.statusCode(), StatusCodes::DATABASE_IO_ERROR);
    EXPECT_EQ(error.description(), "migrateDatabase: database is still open elsewhere: " + path);
  }
  EXPECT_EQ(fileContents(path), fileContents(original));
  EXPECT_EQ(filesIn(folder.path()), Rows{"backend.db"});
}

TEST_F(RegionsMigrationTest, WhereLinksAreRefusedTheBackupIsACopy) {
  make(kPreRegions);
  int calls = 0;
  MigrationOptions options;
  // Replaces the hard-link call with one that always fails with EPERM, forcing the copy fallback.
  options.link = [&calls](char const*, char const*) {
    ++calls;
    errno = EPERM;
    return -1;
  };
  migrateToRegions(path, backup, options);
  // One attempt only: after the refusal the migration copies instead of retrying the link.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(fileContents(backup), fileContents(original));
  // The copy keeps the original's permission bits, as a link would.
  EXPECT_EQ(fs::status(backup).permissions(), fs::status(original).permissions());
  EXPECT_EQ(filesIn(folder.path()), (Rows{"backend.db", "backend.db.old"}));
}

TEST_F(RegionsMigrationTest, AFolderNameWithAQuoteIsNoStatementText) {
  // A folder name holding both quote kinds. The migration succeeds only if the path is bound,
  // never spliced into SQL.
  fs::path const quoted = folder.path() / "it's \"here\"";
  fs::create_directories(quoted);
  std::string const inQuoted = (quoted / "backend.db").string();
  makeDatabase(inQuoted, kPreRegions);
  makeDatabase(original, kPreRegions);
  DatabaseUpdater::migrateToRegionsUpdate(inQuoted, inQuoted + ".old", "./");
  EXPECT_EQ(fileContents(inQuoted + ".old"), fileContents(original));
  // One region relation per photo of pre-regions.sql, so the copy ran in full.
  EXPECT_EQ(RawDb(inQuoted).value("SELECT count(*) FROM region_relations"), "4");
}

TEST_F(RegionsMigrationTest, LeftoversOfKilledRunsGoButALiveRunsFileStays) {
  make(kPreRegions);
  // Leftovers of this database's migration files, with or without -wal, -shm or .backup, must be
  // removed. Names with a different suffix length, another database's name, or a file still locked
  // stay.
  Rows const dead = {"backend.db.migration-a1B2c3", "backend.db.migration-a1B2c3-wal",
                     "backend.db.migration-a1B2c3.backup", "backend.db.migration-Zz9999-shm"};
  Rows const kept = {"backend.db.migration-live01", "backend.db.migration-live01-wal",
                     "backend.db.migration-toolong7", "other.db.migration-a1B2c3"};
  for (auto const& name : dead) RawDb(folder.file(name)).exec("CREATE TABLE x (y);");
  for (auto const& name : kept) RawDb(folder.file(name)).exec("CREATE TABLE x (y);");
  int const live = ::open(folder.file("backend.db.migration-live01").c_str(), O_RDONLY);
  // An exclusive non-blocking lock marks live01 as in use; the assert makes sure it was actually
  // taken before the migration runs.
  ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);

  DatabaseUpdater::migrateToRegionsUpdate(path, backup, "./");
  ::close(live);
  Rows expected = kept;
  expected.push_back("backend.db");
  expected.push_back("backend.db.old");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesIn(folder.path()), expected);
}

}  // namespace
}  // namespace qor::tessiv::testing

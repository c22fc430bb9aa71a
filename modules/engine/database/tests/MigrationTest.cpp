// Schema steps run on small hand-made files of older releases: each must
// reach the current schema and keep every row.

#include <deque>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OldReleases.hpp"
#include "TestDatabase.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationCreateTableDatabaseUserUpdateInfo.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"
#include "qor/tessiv/engine/database/sqlite/Sqlite3Database.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"
#include "qor/tessiv/engine/database/utility/SchemaUpdatePlan.hpp"
#include "qor/tessiv/engine/database/utility/SchemaUpdateStatements.hpp"

namespace qor::tessiv::utility {
namespace {

using engine::database::operations::UpdateOperationCreateTableDatabaseUserUpdateInfo;
using engine::database::sqlite::QueryComposer;
using engine::database::sqlite::QueryParameters;
using engine::database::sqlite::Sqlite3Database;
using engine::database::sqlite::SubQuery;
using engine::database::sqlite::TransactionQueries;
using qor::tessiv::testing::kEarlyRelease;
using qor::tessiv::testing::RawDb;
using qor::tessiv::testing::TempFolder;

// Inputs that some step builders take: plug-in versions for step 3, the two tagger names for step
// 16 and the fill flag for step 22.
struct StepArguments {
  std::deque<std::pair<std::string, std::pair<int, int>>> pluginVersions;
  std::string customTagger;
  std::string pictureTraitTagger;
  bool fillRepairTable = false;
};

// The transaction of one step as the SQL composer builds it (step 23 by the
// composer itself). Steps 19 and 20 are written by the composer itself and
// are not built here.
TransactionQueries stepQueries(int step, StepArguments const& arguments) {
  std::vector<std::string> list;
  // Builders that need foreign keys off set this. The flag is copied onto the transaction so the
  // whole step runs with foreign keys disabled.
  bool foreignKeysOff = false;
  // Maps each step number to its builder. Steps 19 and 20 have no case and reach the default.
  switch (step) {
    case 1:
      getUpdateQueriesImageAnnotationsDetachments(list);
      break;
    case 2:
      getUpdateQueriesImageAnnotationsAttachments(list);
      break;
    case 3:
      getUpdateQueriesPluginsVersions(list, foreignKeysOff, arguments.pluginVersions);
      break;
    case 4:
      getUpdateQueriesRegionRelationsForeignKey(list, foreignKeysOff);
      break;
    case 5:
      getUpdateQueriesAnnotationRelationsPluginIdIndex(list);
      break;
    case 6:
      getUpdateQueriesImagesAnnotationsAttachmentsRegionIdIndex(list);
      break;
    case 7:
      getUpdateQueriesAnnotationRelationsAnnotationIdIndex(list);
      break;
    case 8:
      getUpdateQueriesImagesTableRemoveHashKeys(list, foreignKeysOff);
      break;
    case 9:
      getUpdateQueriesRemoveForeignKeysAttachments(list);
      break;
    case 10:
      getUpdateQueriesRemoveForeignKeysDetachments(list);
      break;
    case 11:
      getUpdateQueriesCreateTableTessivInfo(list);
      break;
    case 12:
      getUpdateQueriesAddColumnImagesCountToTableAnnotations(list);
      break;
    case 13:
      getUpdateQueriesRegionRelationsCoveringIndex(list);
      break;
    case 14:
      getUpdateQueriesAddColumnAnalysisStatusToTableImages(list);
      // The composer's own statement for this step.
      list.emplace_back(
          "UPDATE images SET analysis_status = 2 WHERE id IN ( SELECT image_id FROM "
          "images_plugins_relations )");
      break;
    case 15:
      getUpdateQueriesRemoveTessivInfoInferenceEngine(list);
      break;
    case 16:
      getUpdateQueriesCorrectAnnotationConfidences(list, arguments.customTagger,
                                                   arguments.pictureTraitTagger);
      break;
    case 17:
      getUpdateQueriesImagesAnnotationsAttachmentsIndex(list);
      break;
    case 18:
      getUpdateQueriesImagesAnnotationsAttachmentsAnnotationIdIndex(list);
      break;
    case 21:
      getUpdateQueriesRepairImagesCountInAnnotations(list);
      break;
    case 22:
      // Step 22 checks the codes of ColorHistogramExtractor and records the marker named here.
      // With fillRepairTable set, it also lists the photos to repair.
      getUpdateQueriesInitializeRepairBitcodes(list, {"ColorHistogramExtractor"},
                                               "UpdateInitializeRepairHSVBitcodes",
                                               arguments.fillRepairTable);
      break;
    case 23:
      // The composer adds a statement of its own to the builder's.
      return QueryComposer().composeQuery(UpdateOperationCreateTableDatabaseUserUpdateInfo());
    case 24:
      getUpdateQueriesRegionRelationsImageIdIndex(list);
      break;
    case 25:
      getUpdateQueriesRegionsDetachments(list);
      break;
    default:
      // An unknown step is reported as a test failure but still yields an empty transaction, so
      // the caller goes on.
      ADD_FAILURE() << "no builder for step " << step;
  }
  TransactionQueries queries;
  // The builder statements carry no bound values, so each gets empty parameters.
  for (auto& statement : list)
    queries.queries.emplace_back(std::move(statement), QueryParameters{});
  queries.setDisableForeignKeys(foreignKeysOff);
  return queries;
}

// The markers a file holds, as a set. A marker stored twice counts once here.
std::set<std::string> markersOf(RawDb& db) {
  auto const rows = db.rows("SELECT processed_update FROM database_update_info");
  return {rows.begin(), rows.end()};
}

// Runs what the start-up would run for the file's markers (without the
// composer's steps 19 and 20) and returns the step numbers it ran.
std::vector<int> updateFile(std::string const& path, StepArguments const& arguments) {
  // Markers are read once, through a separate connection closed before Sqlite3Database opens the
  // file. All steps are then chosen from this single snapshot.
  std::set<std::string> markers;
  {
    RawDb db(path);
    markers = markersOf(db);
  }
  std::vector<int> ran;
  Sqlite3Database connection(path, false);
  // schemaStepsToRun yields step numbers in ascending order. Each step runs as its own
  // transaction.
  for (int step : schemaStepsToRun(markers)) {
    if (step == 19 || step == 20) continue;
    auto const result = connection.executeQuery(stepQueries(step, arguments));
    // Each step must end with an empty error description. The step is listed as run even if it
    // failed, so the run list stays comparable.
    EXPECT_EQ(result.errorDescription, "") << "step " << step;
    ran.push_back(step);
  }
  return ran;
}

// Columns, foreign keys and named indexes of a table, to compare layouts.
std::string shapeOf(RawDb& db, std::string const& table) {
  std::string shape;
  // Each row of table_info gives one column's position, name, type, NOT NULL flag, default and key
  // part.
  for (auto const& row : db.rows("PRAGMA table_info(" + table + ")")) shape += "col " + row + "\n";
  for (auto const& row : db.rows("PRAGMA foreign_key_list(" + table + ")"))
    shape += "fk " + row + "\n";
  // origin 'c' keeps only indexes made by CREATE INDEX and leaves out SQLite's automatic ones for
  // keys and UNIQUE columns.
  for (auto const& row : db.rows("SELECT name FROM pragma_index_list('" + table +
                                 "') WHERE origin = 'c' ORDER BY name")) {
    shape += "index " + row + "\n";
  }
  return shape;
}

std::vector<std::string> tablesOf(RawDb& db) {
  // Table names sorted by name, so two files' lists compare position by position.
  return db.rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
}

class MigrationTest : public ::testing::Test {
 protected:
  // A current file, for comparison or to be made old again by a test.
  std::string freshFile(std::string const& name) {
    // sqliteCreate makes a file in the current layout, with every marker already recorded.
    std::string const path = folder.file(name);
    EXPECT_EQ(sqliteCreate(path, true), kSqliteCreateDone);
    return path;
  }
  void dropMarkers(RawDb& db, std::vector<int> const& steps) {
    for (int step : steps) {
      // Step n's marker sits at schemaSteps()[n - 1]. Deleting it makes schemaStepsToRun schedule
      // that step again.
      db.exec("DELETE FROM database_update_info WHERE processed_update = '" +
              std::string(schemaSteps()[step - 1].marker) + "'");
    }
  }
  TempFolder folder;
};

TEST_F(MigrationTest, EarlyReleaseReachesTheCurrentSchemaWithEveryRow) {
  std::string const path = folder.file("early.db");
  RawDb(path).exec(kEarlyRelease);
  StepArguments arguments;
  // Versions that step 3 writes for the plug-ins of the old file, in the order of the ids read
  // back below.
  arguments.pluginVersions = {{"WholeImageSegmenter", {1, 0}},
                              {"SceneContentTagger", {2, 0}},
                              {"SceneEmbeddingExtractor", {1, 2}},
                              {"CustomTagger", {1, 0}},
                              {"PictureTraitTagger", {1, 1}}};
  arguments.customTagger = "CustomTagger";
  arguments.pictureTraitTagger = "PictureTraitTagger";

  std::vector<int> const ran = updateFile(path, arguments);
  // Step 14 is absent because step 8 runs in the same start-up, and 19 and 20 are skipped by
  // updateFile.
  EXPECT_EQ(ran, (std::vector<int>{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                   12, 13, 15, 16, 17, 18, 21, 22, 23, 24, 25}));

  RawDb updated(path);
  RawDb fresh(freshFile("fresh.db"));
  std::vector<std::string> expectedTables = tablesOf(fresh);
  // The old file keeps its extractor's descriptor table, which a new file lacks. It is expected at
  // the front of the sorted list.
  expectedTables.insert(expectedTables.begin(), "SceneEmbeddingExtractor_descriptors");
  EXPECT_EQ(tablesOf(updated), expectedTables);
  // Each table of a new file must have the same columns, foreign keys and named indexes after the
  // update.
  for (auto const& table : tablesOf(fresh)) {
    EXPECT_EQ(shapeOf(updated, table), shapeOf(fresh, table)) << table;
  }
  EXPECT_EQ(updated.rows("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"),
            fresh.rows("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"));
  // Every marker but the one of step 19, which the composer writes.
  std::set<std::string> missing;
  for (auto const& step : schemaSteps()) {
    if (markersOf(updated).count(std::string(step.marker)) == 0) missing.emplace(step.marker);
  }
  EXPECT_EQ(missing, std::set<std::string>{"UpdatedFixImagesPluginsRelationPreserveAnnotations"});
  // The user-level step a new file holds.
  EXPECT_EQ(updated.rows("SELECT processed_update FROM database_user_update_info"),
            std::vector<std::string>{"update-ai-zk4"});
  EXPECT_EQ(updated.rows("SELECT processed_update FROM database_user_update_info"),
            fresh.rows("SELECT processed_update FROM database_user_update_info"));

  // a and b, which have plug-in relations, get status 2, while c without any gets 0. The NULL
  // custom id survives.
  EXPECT_EQ(updated.rows("SELECT id, file_uri, custom_id, analysis_status FROM images ORDER BY id"),
            (std::vector<std::string>{"1|file:///a.jpg|11|2", "2|file:///b.jpg|NULL|2",
                                      "3|file:///c.jpg|33|0"}));
  EXPECT_EQ(updated.value("SELECT group_concat(hex(thumbnail_data)) FROM thumbnails"),
            "FFD8FF,FFD8FE");
  EXPECT_EQ(updated.rows("SELECT id, plugin_name, major_version, minor_version FROM plugins "
                         "ORDER BY id"),
            (std::vector<std::string>{"1|WholeImageSegmenter|1|0", "2|SceneContentTagger|2|0",
                                      "3|SceneEmbeddingExtractor|1|2", "4|CustomTagger|1|0",
                                      "5|PictureTraitTagger|1|1"}));
  EXPECT_EQ(updated.value("SELECT count(*) FROM images_plugins_relations"), "7");
  EXPECT_EQ(updated.value("SELECT count(*) FROM annotations_plugins_relations"), "4");
  EXPECT_EQ(updated.value("SELECT group_concat(image_id || ':' || region_id || ':' || plugin_id) "
                          "FROM region_relations"),
            "1:1:1,2:1:1");
  EXPECT_EQ(updated.value("SELECT count(*) FROM SceneEmbeddingExtractor_descriptors"), "2");
  EXPECT_EQ(updated.rows("SELECT annotation, images_count FROM annotations ORDER BY id"),
            (std::vector<std::string>{"dog|1", "mine|1", "sharp|1", "unused|0"}));
  // The corrected confidences for CustomTagger (4) and PictureTraitTagger (5) as named in the
  // arguments, and for a third tagger, rounded to six places.
  EXPECT_EQ(updated.rows("SELECT plugin_id, round(confidence, 6) FROM annotation_relations "
                         "ORDER BY plugin_id"),
            (std::vector<std::string>{"2|0.792", "4|0.5", "5|0.797"}));
  // No row breaks a foreign key, and SQLite's own integrity check passes.
  EXPECT_EQ(updated.rows("PRAGMA foreign_key_check"), std::vector<std::string>{});
  EXPECT_EQ(updated.value("PRAGMA integrity_check"), "ok");
}

TEST_F(MigrationTest, Step8CopiesPhotosIntoTheStrictImagesTable) {
  // The copy named no analysis status while the new column is NOT NULL
  // without a default, so step 8 failed on every library holding photos.
  std::string const path = folder.file("early.db");
  RawDb(path).exec(kEarlyRelease);
  Sqlite3Database connection(path, false);
  // Step 8 runs alone on the early file, without going through updateFile.
  ASSERT_EQ(connection.executeQuery(stepQueries(8, {})).errorDescription, "");

  RawDb db(path);
  // The copied table has the new column order, with analysis_status last.
  EXPECT_EQ(db.rows("SELECT name FROM pragma_table_info('images')"),
            (std::vector<std::string>{"id", "file_uri", "custom_id", "analysis_status"}));
  EXPECT_EQ(db.rows("SELECT id, analysis_status FROM images ORDER BY id"),
            (std::vector<std::string>{"1|2", "2|2", "3|0"}));
  EXPECT_EQ(db.value("SELECT count(*) FROM thumbnails"), "2");
  EXPECT_EQ(db.value("SELECT count(*) FROM images_plugins_relations"), "7");
  // The old table's indexes of the same names used to vanish with it, and
  // with them the uniqueness of file URIs.
  EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master WHERE name IN ('image_index', "
                     "'image_customid_index') AND tbl_name = 'images'"),
            "2");
  // A second row with a.jpg's URI must be rejected, so tryExec returns error text.
  EXPECT_NE(db.tryExec("INSERT INTO images VALUES (9, 'file:///a.jpg', NULL, 0)"), "");
  // A new photo still gets an id never used before.
  db.exec("INSERT INTO images (file_uri, custom_id, analysis_status) VALUES ('file:///d', 4, 0)");
  EXPECT_EQ(db.value("SELECT max(id) FROM images"), "4");
}

TEST_F(MigrationTest, Step14IsNotRunAfterStep8InTheSameStartUp) {
  // Markers are read once: a file missing both markers ran step 14 after
  // step 8 had already added analysis_status, and its ALTER TABLE failed.
  std::set<std::string> markers;
  // Every marker except those of steps 8 and 14: only step 8 may be scheduled.
  for (auto const& step : schemaSteps()) {
    if (step.number != 8 && step.number != 14) markers.emplace(step.marker);
  }
  EXPECT_EQ(schemaStepsToRun(markers), std::vector<int>{8});

  std::string const path = folder.file("early.db");
  RawDb(path).exec(kEarlyRelease);
  Sqlite3Database connection(path, false);
  ASSERT_EQ(connection.executeQuery(stepQueries(8, {})).errorDescription, "");
  // What running it anyway would do:
  auto const collision = connection.executeQuery(stepQueries(14, {}));
  EXPECT_NE(collision.errorDescription.find("duplicate column name: analysis_status"),
            std::string::npos);

  // Where step 8 is not needed, step 14 still runs; and steps whose marker an
  // earlier step only records still run too.
  markers.emplace(schemaSteps()[7].marker);
  EXPECT_EQ(schemaStepsToRun(markers), std::vector<int>{14});
  std::set<std::string> withoutRegionSteps;
  for (auto const& step : schemaSteps()) {
    if (step.number != 4 && step.number != 13 && step.number != 24) {
      withoutRegionSteps.emplace(step.marker);
    }
  }
  EXPECT_EQ(schemaStepsToRun(withoutRegionSteps), (std::vector<int>{4, 13, 24}));
}

TEST_F(MigrationTest, Step4RebuildsRegionRelationsAndTheIndexesComeBack) {
  std::string const path = freshFile("old.db");
  {
    RawDb db(path);
    // Recreates an older region_relations with key (image_id, region_id) and only a photo foreign
    // key, and fills the rows the rebuild must keep.
    db.exec(
        "DROP TABLE region_relations;"
        "CREATE TABLE region_relations (image_id INTEGER NOT NULL, region_id INTEGER NOT NULL, "
        "plugin_id INTEGER NOT NULL, PRIMARY KEY (image_id, region_id), FOREIGN KEY (image_id) "
        "REFERENCES images(id) ON DELETE CASCADE);"
        "INSERT INTO images VALUES (1, 'file:///a', NULL, 1);"
        "INSERT INTO plugins VALUES (1, 'Seg', 1, 0), (2, 'Tag', 1, 0);"
        "INSERT INTO images_plugins_relations VALUES (1, 1), (1, 2);"
        "INSERT INTO regions VALUES (1, 0, 'r1', 1), (2, 1, 'r2', 1);"
        "INSERT INTO region_relations VALUES (1, 1, 1), (1, 2, 1);"
        "INSERT INTO annotations (id, annotation) VALUES (1, 'dog');"
        "INSERT INTO annotations_plugins_relations VALUES (1, 2);"
        "INSERT INTO annotation_relations VALUES (1, 2, 1, 2, 0.5);");
    // Descriptor rows on both regions, which must survive the rebuild of region_relations.
    db.exec(getQueryCreateDescriptorTable("Feature_descriptors", ""));
    db.exec("INSERT INTO Feature_descriptors VALUES (1, 1, x'00'), (1, 2, x'01')");
    dropMarkers(db, {4, 13, 24});
  }
  EXPECT_EQ(updateFile(path, {}), (std::vector<int>{4, 13, 24}));

  RawDb db(path);
  RawDb fresh(freshFile("fresh.db"));
  EXPECT_EQ(shapeOf(db, "region_relations"), shapeOf(fresh, "region_relations"));
  EXPECT_NE(shapeOf(db, "region_relations").find("index region_relations_image_id_index"),
            std::string::npos);
  EXPECT_EQ(db.value("SELECT count(*) FROM region_relations"), "2");
  EXPECT_EQ(db.value("SELECT count(*) FROM Feature_descriptors"), "2");
  EXPECT_EQ(db.value("SELECT count(*) FROM annotation_relations"), "1");
  // After the run, the markers of steps 13 and 24 each appear in two rows. database_update_info
  // does not keep markers unique, and markersOf folds the copies into one.
  for (int step : {13, 24}) {
    EXPECT_EQ(db.value("SELECT count(*) FROM database_update_info WHERE processed_update = '" +
                       std::string(schemaSteps()[step - 1].marker) + "'"),
              "2");
  }
  EXPECT_EQ(db.rows("PRAGMA foreign_key_check"), std::vector<std::string>{});
}

TEST_F(MigrationTest, Step23RecordsTheUserStepOnceAlsoWhenItRunsAgain) {
  // Step 23 created the table of user-level steps empty, so on an updated
  // file the plug-in took its own update "update-ai-zk4" for never run.
  std::string const path = freshFile("old.db");
  {
    RawDb db(path);
    // Without the table and its marker, the file looks like one from before step 23.
    db.exec("DROP TABLE database_user_update_info");
    dropMarkers(db, {23});
  }
  EXPECT_EQ(updateFile(path, {}), std::vector<int>{23});
  EXPECT_EQ(RawDb(path).rows("SELECT processed_update FROM database_user_update_info"),
            std::vector<std::string>{"update-ai-zk4"});

  // A file whose marker went missing after the table was made runs the step
  // again: the plug-in's rows stay and the step is not recorded twice.
  {
    RawDb db(path);
    // A row the plug-in added itself, which rerunning the step must keep.
    db.exec("INSERT INTO database_user_update_info (processed_update) VALUES ('plug-in step')");
    dropMarkers(db, {23});
  }
  EXPECT_EQ(updateFile(path, {}), std::vector<int>{23});
  // Ordered by id: the step's own row comes first and is not added again, then the plug-in's row.
  EXPECT_EQ(RawDb(path).rows("SELECT processed_update FROM database_user_update_info ORDER BY id"),
            (std::vector<std::string>{"update-ai-zk4", "plug-in step"}));
}

TEST_F(MigrationTest, Step12CountsImagesPerAnnotationAndKeepsCountingThem) {
  std::string const path = freshFile("old.db");
  {
    RawDb db(path);
    // Drops the counting triggers and the images_count column to rebuild annotations in their
    // older form. "dog" is on photo 1 twice, once per region, and on photo 2 once.
    db.exec(
        "DROP TRIGGER trigger_annotation_relations_insert;"
        "DROP TRIGGER trigger_annotation_relations_delete;"
        "DROP TRIGGER trigger_annotation_relations_update_add;"
        "DROP TRIGGER trigger_annotation_relations_remove;"
        "ALTER TABLE annotations DROP COLUMN images_count;"
        "INSERT INTO images VALUES (1, 'file:///a', NULL, 1), (2, 'file:///b', NULL, 1);"
        "INSERT INTO plugins VALUES (1, 'Seg', 1, 0), (2, 'Tag', 1, 0);"
        "INSERT INTO images_plugins_relations VALUES (1, 1), (1, 2), (2, 1), (2, 2);"
        "INSERT INTO regions VALUES (1, 0, 'r1', 1), (2, 1, 'r2', 1);"
        "INSERT INTO region_relations VALUES (1, 1, 1), (1, 2, 1), (2, 1, 1);"
        "INSERT INTO annotations VALUES (1, 'dog'), (2, 'cat'), (3, 'none');"
        "INSERT INTO annotations_plugins_relations VALUES (1, 2), (2, 2), (3, 2);"
        "INSERT INTO annotation_relations VALUES (1, 1, 1, 2, 0.5), (1, 2, 1, 2, 0.5), "
        "(2, 1, 1, 2, 0.5), (2, 1, 2, 2, 0.5);");
    dropMarkers(db, {12});
  }
  EXPECT_EQ(updateFile(path, {}), std::vector<int>{12});

  RawDb db(path);
  RawDb fresh(freshFile("fresh.db"));
  EXPECT_EQ(shapeOf(db, "annotations"), shapeOf(fresh, "annotations"));
  // Counts are of distinct photos: "dog" has three relations over photos 1 and 2, giving 2. "cat"
  // on photo 2 gives 1 and "none" gives 0.
  EXPECT_EQ(db.rows("SELECT annotation, images_count FROM annotations ORDER BY id"),
            (std::vector<std::string>{"dog|2", "cat|1", "none|0"}));
  // A new relation after the step must raise the count through the recreated triggers.
  db.exec("INSERT INTO annotation_relations VALUES (1, 1, 3, 2, 0.5)");
  EXPECT_EQ(db.value("SELECT images_count FROM annotations WHERE id = 3"), "1");
}

TEST_F(MigrationTest, Step14AddsTheAnalysisStatusWithItsIndex) {
  std::string const path = freshFile("old.db");
  {
    RawDb db(path);
    // Foreign keys are off, so dropping images does not run the actions of the tables that
    // reference it, and the thumbnail row of photo 1 stays.
    db.exec(
        "PRAGMA foreign_keys = OFF;"
        "DROP TABLE images;"
        "CREATE TABLE images (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, file_uri TEXT NOT "
        "NULL, custom_id INTEGER);"
        "CREATE UNIQUE INDEX image_index ON images(file_uri);"
        "CREATE INDEX image_customid_index ON images(custom_id);"
        "INSERT INTO images VALUES (1, 'file:///a', 5), (2, 'file:///b', NULL);"
        "INSERT INTO plugins VALUES (1, 'Seg', 1, 0);"
        "INSERT INTO images_plugins_relations VALUES (2, 1);"
        "INSERT INTO thumbnails VALUES (1, x'00');");
    dropMarkers(db, {14});
  }
  EXPECT_EQ(updateFile(path, {}), std::vector<int>{14});

  RawDb db(path);
  // The statement added for step 14 sets status 2 on b, which has a plug-in relation, and leaves 0
  // on a, which has none.
  EXPECT_EQ(db.rows("SELECT id, file_uri, custom_id, analysis_status FROM images ORDER BY id"),
            (std::vector<std::string>{"1|file:///a|5|0", "2|file:///b|NULL|2"}));
  // An updated file declares the column nullable with default 0 and indexes it.
  EXPECT_EQ(db.value("SELECT type || '|' || \"notnull\" || '|' || dflt_value FROM "
                     "pragma_table_info('images') WHERE name = 'analysis_status'"),
            "INTEGER|0|0");
  EXPECT_EQ(
      db.value("SELECT count(*) FROM sqlite_master WHERE name = 'image_analysis_status_index'"),
      "1");
  EXPECT_EQ(db.value("SELECT count(*) FROM thumbnails"), "1");
}

TEST_F(MigrationTest, Step16CorrectsTheConfidencesOfEachKindOfTagger) {
  struct Case {
    std::string custom;
    std::string pictureTrait;
    std::vector<std::string> expected;  // Other, Custom, Trait
  };
  // The stored confidences are 0.8 (Other), 0.5 (Custom) and 0.6 (Trait). Other becomes 0.792 only
  // when a custom tagger is named. Trait becomes 0.797 when both names are given, 0.594 when only
  // the custom tagger is named, and stays 0.6 otherwise.
  std::vector<Case> const cases = {
      {"Custom", "Trait", {"Other|0.792", "Custom|0.5", "Trait|0.797"}},
      {"", "Trait", {"Other|0.8", "Custom|0.5", "Trait|0.797"}},
      {"Custom", "", {"Other|0.792", "Custom|0.5", "Trait|0.594"}},
      {"", "", {"Other|0.8", "Custom|0.5", "Trait|0.6"}},
  };
  // Numbers each case's file so that no case reuses a changed file.
  int fileNumber = 0;
  for (auto const& c : cases) {
    // Labels any failure with the two tagger names of its case.
    SCOPED_TRACE(c.custom + "/" + c.pictureTrait);
    std::string const path = freshFile("old" + std::to_string(++fileNumber) + ".db");
    {
      RawDb db(path);
      db.exec(
          "INSERT INTO images VALUES (1, 'file:///a', NULL, 1);"
          "INSERT INTO plugins VALUES (1, 'Seg', 1, 0), (2, 'Other', 1, 0), (3, 'Custom', 1, 0), "
          "(4, 'Trait', 1, 0);"
          "INSERT INTO images_plugins_relations VALUES (1, 1), (1, 2), (1, 3), (1, 4);"
          "INSERT INTO regions VALUES (1, 0, 'r1', 1);"
          "INSERT INTO region_relations VALUES (1, 1, 1);"
          "INSERT INTO annotations (id, annotation) VALUES (1, 'a'), (2, 'b'), (3, 'c');"
          "INSERT INTO annotations_plugins_relations VALUES (1, 2), (2, 3), (3, 4);"
          "INSERT INTO annotation_relations VALUES (1, 1, 1, 2, 0.8), (1, 1, 2, 3, 0.5), "
          "(1, 1, 3, 4, 0.6);");
      dropMarkers(db, {16});
    }
    StepArguments arguments;
    arguments.customTagger = c.custom;
    arguments.pictureTraitTagger = c.pictureTrait;
    EXPECT_EQ(updateFile(path, arguments), std::vector<int>{16});
    RawDb db(path);
    EXPECT_EQ(db.rows("SELECT plugin_name, round(confidence, 6) FROM annotation_relations JOIN "
                      "plugins ON plugins.id = plugin_id ORDER BY plugin_id"),
              c.expected);
  }
}

TEST_F(MigrationTest, FailingStepLeavesNoTraceOfItself) {
  // The code-repair table exists already, so step 22 fails at its first
  // statement; nothing of it (the work list rows, the marker) remains.
  std::string const path = freshFile("current.db");
  {
    RawDb db(path);
    // A photo analysed by ColorHistogramExtractor, so the fill would have a row to list if the
    // step got that far.
    db.exec(
        "INSERT INTO images VALUES (1, 'file:///a', NULL, 1);"
        "INSERT INTO plugins VALUES (1, 'ColorHistogramExtractor', 1, 0);"
        "INSERT INTO images_plugins_relations VALUES (1, 1);");
  }
  StepArguments arguments;
  arguments.fillRepairTable = true;
  Sqlite3Database connection(path, false);
  // Runs step 22 directly on a current file, where its table already exists.
  auto const result = connection.executeQuery(stepQueries(22, arguments));
  EXPECT_NE(result.errorDescription.find("table database_update_bitcodes already exists"),
            std::string::npos);
  RawDb db(path);
  // The step ran as one transaction, so its rows were rolled back with the failed statement.
  EXPECT_EQ(db.value("SELECT count(*) FROM database_update_bitcodes"), "0");
  EXPECT_EQ(db.value("SELECT count(*) FROM database_update_info WHERE processed_update = "
                     "'UpdateInitializeRepairHSVBitcodes'"),
            "2");
}

TEST_F(MigrationTest, Step22ListsThePhotosWhoseCodesNeedRepair) {
  std::string const path = freshFile("old.db");
  {
    RawDb db(path);
    // Drops the repair table and stores two photos, one analysed by ColorHistogramExtractor and
    // one only by another plug-in.
    db.exec(
        "DROP TABLE database_update_bitcodes;"
        "INSERT INTO images VALUES (1, 'file:///a', NULL, 1), (2, 'file:///b', NULL, 1);"
        "INSERT INTO plugins VALUES (1, 'ColorHistogramExtractor', 1, 0), (2, 'Other', 1, 0);"
        "INSERT INTO images_plugins_relations VALUES (1, 1), (2, 2);");
    dropMarkers(db, {22});
  }
  StepArguments arguments;
  arguments.fillRepairTable = true;
  EXPECT_EQ(updateFile(path, arguments), std::vector<int>{22});
  RawDb db(path);
  // Only the photo with ColorHistogramExtractor is listed, paired with that plug-in's id.
  EXPECT_EQ(db.rows("SELECT image_id, plugin_id FROM database_update_bitcodes"),
            std::vector<std::string>{"1|1"});
}

}  // namespace
}  // namespace qor::tessiv::utility

#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestDatabase.hpp"
#include "qor/tessiv/engine/database/sqlite/Sqlite3Database.hpp"
#include "qor/tessiv/engine/database/utility/SchemaUpdatePlan.hpp"
#include "qor/tessiv/engine/database/utility/SchemaUpdateStatements.hpp"

namespace qor::tessiv::utility {
namespace {

using qor::tessiv::testing::RawDb;
using qor::tessiv::testing::TempFolder;

// A set ignores row order but also collapses duplicates, so repeated rows are checked separately
// by counts.
std::set<std::string> asSet(std::vector<std::string> const& rows) {
  return {rows.begin(), rows.end()};
}

TEST(SqliteCreateTest, NewFileHasTheCompleteSchemaAndEveryMarker) {
  TempFolder folder;
  std::string const path = folder.file("backend.db");
  ASSERT_EQ(sqliteCreate(path, true), kSqliteCreateDone);
  RawDb db(path);

  // sqlite_sequence is left out because SQLite creates it itself for AUTOINCREMENT tables.
  EXPECT_EQ(
      asSet(db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name != "
                    "'sqlite_sequence'")),
      (std::set<std::string>{
          "tessiv_version_info", "database_update_info", "database_user_update_info", "tessiv_info",
          "error_images", "images", "thumbnails", "annotations", "regions", "plugins",
          "annotation_relations", "region_relations", "images_plugins_relations",
          "annotations_plugins_relations", "images_annotations_detachments",
          "images_annotations_attachments", "database_update_bitcodes", "regions_detachments"}));
  // Indexes with NULL sql are the ones SQLite makes automatically for UNIQUE and PRIMARY KEY
  // constraints, so only named CREATE INDEX statements are listed.
  EXPECT_EQ(
      asSet(db.rows("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")),
      (std::set<std::string>{
          "tessiv_version_index", "error_images_index", "error_images_customid_index",
          "error_images_error_code_index", "image_index", "image_customid_index",
          "annotations_annotation_index", "regions_region_data_index", "plugins_plugin_name_index",
          "plugins_plugin_name_version_index", "annotation_relations_plugin_id_index",
          "annotation_relations_annotation_id_index",
          "region_relations_plugin_id_region_id_image_id_index", "region_relations_image_id_index",
          "images_annotations_attachments_region_id_index",
          "images_annotations_attachments_image_region_annoations_id_index",
          "images_annotations_attachments_annoation_id_index", "database_update_bitcodes_index",
          "idx_regions_image_region"}));
  EXPECT_EQ(asSet(db.rows("SELECT name FROM sqlite_master WHERE type = 'trigger'")),
            (std::set<std::string>{
                "trigger_annotation_relations_insert", "trigger_annotation_relations_delete",
                "trigger_annotation_relations_update_add", "trigger_annotation_relations_remove"}));

  // The set comparison below cannot see repeats, so repeats are pinned by this total and by the
  // count of UpdateInitializeRepairHSVBitcodes, which the expectation puts in two rows.
  EXPECT_EQ(db.value("SELECT count(*) FROM database_update_info"), "26");
  std::set<std::string> everyMarker;
  for (auto const& step : schemaSteps()) everyMarker.emplace(step.marker);
  EXPECT_EQ(asSet(db.rows("SELECT processed_update FROM database_update_info")), everyMarker);
  EXPECT_EQ(db.value("SELECT count(*) FROM database_update_info WHERE processed_update = "
                     "'UpdateInitializeRepairHSVBitcodes'"),
            "2");
  // With every marker present, no update step is due, so a newly created file is already current.
  EXPECT_TRUE(schemaStepsToRun(everyMarker).empty());
  EXPECT_EQ(db.rows("SELECT processed_update FROM database_user_update_info"),
            std::vector<std::string>{"update-ai-zk4"});
  // Creation fills only the marker tables; these tables stay empty.
  for (char const* table : {"images", "plugins", "annotations", "regions", "error_images",
                            "tessiv_version_info", "tessiv_info", "database_update_bitcodes"}) {
    EXPECT_EQ(db.value(std::string("SELECT count(*) FROM ") + table), "0") << table;
  }
  // WAL mode is stored in the file itself, so a new connection reads it back.
  EXPECT_EQ(db.value("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok");
  // The engine's own connection accepts the file as it is.
  engine::database::sqlite::Sqlite3Database engineConnection(path, false);
  EXPECT_TRUE(engineConnection.isConnected());
}

TEST(SqliteCreateTest, PrintsOneLinePerStatementUnlessQuiet) {
  TempFolder folder;
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(sqliteCreate(folder.file("loud.db"), false), kSqliteCreateDone);
  std::string expected = "Opened database successfully\n";
  // One line per statement, ids 0 to 69, matching the 70 statements counted below.
  for (int id = 0; id < 70; ++id) {
    expected += "Table or index created successfully, ID: " + std::to_string(id) + "\n";
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected);

  ::testing::internal::CaptureStdout();
  ASSERT_EQ(sqliteCreate(folder.file("quiet.db"), true), kSqliteCreateDone);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(SqliteCreateTest, UnopenablePathGives11AndWritesNothing) {
  TempFolder folder;
  std::string const path = folder.file("missing-folder/backend.db");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(sqliteCreate(path, false), kSqliteCreateCannotOpen);
  // rfind at position 0 only tests whether the text starts with the prefix.
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("Can't open database: ", 0), 0u);
  // A missing parent folder leaves no file behind.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(SqliteCreateTest, FailedStatementIsReportedAndLeavesNoHalfMadeFile) {
  // A failing statement used to be printed and skipped, and the result was
  // still 0, so callers took a half-made schema for a good one.
  TempFolder folder;

  // A second run on a complete file fails at the code-repair table: non-zero,
  // and the file keeps exactly what it had.
  std::string const existing = folder.file("existing.db");
  ASSERT_EQ(sqliteCreate(existing, true), kSqliteCreateDone);
  ::testing::internal::CaptureStderr();
  // Statement 64 creates database_update_bitcodes without IF NOT EXISTS, so a run on an existing
  // file stops there.
  EXPECT_EQ(sqliteCreate(existing, true), kSqliteCreateStatementFailed);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "SQL error: table database_update_bitcodes already exists\n");
  // The counts stay at 26 and 1, so none of the inserts the failed run reached before its error
  // remain.
  EXPECT_EQ(RawDb(existing).value("SELECT count(*) FROM database_update_info"), "26");
  EXPECT_EQ(RawDb(existing).value("SELECT count(*) FROM database_user_update_info"), "1");

  // A new file whose journal cannot be written is removed again.
  std::string const fresh = folder.file("fresh.db");
  // Folders that take the names of the WAL and rollback journal files keep SQLite from creating
  // those files, so the first write fails.
  std::filesystem::create_directory(fresh + "-wal");
  std::filesystem::create_directory(fresh + "-journal");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(sqliteCreate(fresh, true), kSqliteCreateStatementFailed);
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("SQL error: ", 0), 0u);
  // The file sqliteCreate had just made is gone after the failure.
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST(SchemaStatementsTest, StatementsKeepTheirExactText) {
  std::vector<std::string> const list = getQueriesCreateDatabase();
  ASSERT_EQ(list.size(), 70u);
  EXPECT_EQ(
      list[22],
      "CREATE TABLE IF NOT EXISTS annotations (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
      "annotation TEXT NOT NULL,images_count INTEGER DEFAULT 0);");
  EXPECT_EQ(list[28],
            "CREATE INDEX IF NOT EXISTS plugins_plugin_name_index on plugins(plugin_name);");
  EXPECT_EQ(list[32],
            "INSERT INTO database_update_info(processed_update) "
            "VALUES('UpdatedCorrectAnnotationConfidences');");
  // Newlines and indentation are part of the text and are compared verbatim.
  EXPECT_EQ(
      list[58],
      "\n        UPDATE annotations\n        SET images_count = COALESCE(\n            (SELECT "
      "COUNT(DISTINCT image_id)\n                FROM annotation_relations\n                "
      "WHERE annotation_relations.annotation_id = annotations.id\n                GROUP BY "
      "annotation_id),\n            0)\n        WHERE annotations.images_count IS NULL;\n    ");
  EXPECT_EQ(
      list[61],
      "\n        CREATE TRIGGER IF NOT EXISTS trigger_annotation_relations_delete AFTER DELETE ON "
      "annotation_relations\n        FOR EACH ROW WHEN (NOT EXISTS (SELECT 1 from "
      "annotation_relations WHERE image_id = old.image_id AND annotation_id = "
      "old.annotation_id))\n        BEGIN\n            UPDATE annotations SET images_count = "
      "images_count - 1 WHERE annotations.id = old.annotation_id;\n        END;");
  EXPECT_EQ(list[64],
            "\n        CREATE TABLE database_update_bitcodes\n        (\n            id INTEGER "
            "PRIMARY KEY AUTOINCREMENT NOT NULL,\n            image_id INTEGER NOT NULL,\n        "
            "    plugin_id INTEGER NOT NULL\n        );\n    ");
  EXPECT_EQ(list[66],
            "INSERT INTO database_update_info(processed_update) "
            "VALUES('UpdateInitializeRepairHSVBitcodes');");
  // A schema argument prefixes the table name, here with "new."; an empty one leaves the name
  // bare, as below.
  EXPECT_EQ(
      getQueryCreateDescriptorTable("Scene_descriptors", "new"),
      "CREATE TABLE IF NOT EXISTS new.Scene_descriptors (image_id INTEGER NOT NULL, region_id "
      "INTEGER NOT NULL, feature_data BLOB NOT NULL,  PRIMARY KEY (image_id, region_id),  "
      "FOREIGN KEY (image_id, region_id) REFERENCES region_relations(image_id, region_id) ON "
      "DELETE CASCADE);");
  EXPECT_EQ(
      getQueryCreateBitcodeTable("Hash_bitcodes", ""),
      "CREATE TABLE IF NOT EXISTS Hash_bitcodes (image_id INTEGER NOT NULL, region_id INTEGER "
      "NOT NULL, bitcode_data BLOB NOT NULL,  PRIMARY KEY (image_id, region_id),  FOREIGN KEY "
      "(image_id, region_id) REFERENCES region_relations(image_id, region_id) ON DELETE "
      "CASCADE);");
}

TEST(SchemaStatementsTest, TemporaryTableNamesNeverReachIndexNamesOrMarkers) {
  std::vector<std::string> images;
  // The table takes the given temporary name, while index names and the marker stay fixed, so they
  // match what the final table uses.
  getQueriesCreateTableImages(images, "_images_new");
  ASSERT_EQ(images.size(), 6u);
  EXPECT_EQ(images[0].rfind("CREATE TABLE IF NOT EXISTS _images_new (id", 0), 0u);
  EXPECT_EQ(images[1], "CREATE UNIQUE INDEX IF NOT EXISTS image_index ON _images_new(file_uri);");
  EXPECT_EQ(images[2],
            "CREATE INDEX IF NOT EXISTS image_customid_index ON _images_new(custom_id);");
  EXPECT_EQ(images[5], markerStatement("UpdatedFixImageAnalysisStatus2"));

  std::vector<std::string> plugins;
  getQueriesCreateTablePlugins(plugins, "_plugins_new");
  EXPECT_EQ(plugins[2],
            "CREATE UNIQUE INDEX IF NOT EXISTS plugins_plugin_name_version_index on "
            "_plugins_new(plugin_name, major_version, minor_version);");

  std::vector<std::string> relations;
  getQueriesCreateTableRegionRelations(relations, "_region_relations_new");
  ASSERT_EQ(relations.size(), 6u);
  EXPECT_EQ(relations[0].rfind("CREATE TABLE IF NOT EXISTS _region_relations_new (image_id", 0),
            0u);
  // These index statements are expected to name region_relations itself, not the temporary table.
  EXPECT_NE(relations[2].find("on region_relations(plugin_id, region_id, image_id)"),
            std::string::npos);
  EXPECT_NE(relations[4].find("on region_relations(image_id)"), std::string::npos);
}

TEST(SchemaUpdateStatementsTest, ArgumentsDecideWhichStatementsAStepHas) {
  struct Case {
    std::string custom;
    std::string pictureTrait;
    std::vector<std::string> mustContain;  // one text per statement before the marker
  };
  // With both names there is an update for plugins other than the two plus one for the trait
  // plugin. An empty custom name still takes part in the != test. Trait alone gives the rescale:
  // confidence 0.5 becomes (0.495 + 1.0) / 2.0 = 0.7475. Neither name gives the marker alone.
  std::vector<Case> const cases = {
      {"A", "B", {"plugin_name != 'A' AND plugin_name != 'B'", "plugin_name = 'B'"}},
      {"A", "", {"plugin_name != 'A' AND plugin_name != ''"}},
      {"", "B", {"(0.99 * confidence + 1.0) / 2.0"}},
      {"", "", {}},
  };
  for (auto const& c : cases) {
    std::vector<std::string> list;
    getUpdateQueriesCorrectAnnotationConfidences(list, c.custom, c.pictureTrait);
    // Each case has one statement per expected text, followed by the marker.
    ASSERT_EQ(list.size(), c.mustContain.size() + 1) << c.custom << "/" << c.pictureTrait;
    for (std::size_t i = 0; i < c.mustContain.size(); ++i) {
      EXPECT_NE(list[i].find(c.mustContain[i]), std::string::npos) << list[i];
    }
    EXPECT_EQ(list.back(), markerStatement("UpdatedCorrectAnnotationConfidences"));
  }

  std::vector<std::string> plugins;
  bool flag = false;
  // An empty version map still sets the flag and yields the nine statements.
  getUpdateQueriesPluginsVersions(plugins, flag, {});
  EXPECT_TRUE(flag);
  // Table, two indexes, marker, copy, drop, rename, and the two indexes again.
  EXPECT_EQ(plugins.size(), 9u);
  plugins.clear();
  getUpdateQueriesPluginsVersions(plugins, flag, {{"Tagger", {2, 1}}});
  // The entry's UPDATE lands at index 5, right after the copy, so it runs on _plugins_new before
  // the old table is dropped; versions are written as quoted text.
  EXPECT_EQ(plugins[5],
            "UPDATE _plugins_new SET major_version = '2', minor_version = '1' WHERE "
            "plugin_name = 'Tagger'");

  std::vector<std::string> repair;
  // With false the plugin names add nothing. With true, each name adds one statement after the
  // first, in the given order, and the marker stays last.
  getUpdateQueriesInitializeRepairBitcodes(repair, {"X", "Y"}, "Marker", false);
  EXPECT_EQ(repair.size(), 3u);
  repair.clear();
  getUpdateQueriesInitializeRepairBitcodes(repair, {"X", "Y"}, "Marker", true);
  ASSERT_EQ(repair.size(), 5u);
  EXPECT_NE(repair[1].find("plugin_name = 'X'"), std::string::npos);
  EXPECT_NE(repair[2].find("plugin_name = 'Y'"), std::string::npos);
  EXPECT_EQ(repair[4], markerStatement("Marker"));
}

TEST(SchemaTriggersTest, ImagesCountFollowsDistinctImagesPerAnnotation) {
  TempFolder folder;
  std::string const path = folder.file("backend.db");
  ASSERT_EQ(sqliteCreate(path, true), kSqliteCreateDone);
  RawDb db(path);
  // foreign_keys is on, so each relation row below must satisfy the references the schema
  // declares.
  db.exec(
      "PRAGMA foreign_keys = ON;"
      "INSERT INTO images VALUES (1, 'file:///a', NULL, 1), (2, 'file:///b', NULL, 1);"
      "INSERT INTO plugins VALUES (1, 'Seg', 1, 0), (2, 'T1', 1, 0), (3, 'T2', 1, 0);"
      "INSERT INTO images_plugins_relations VALUES (1, 1), (1, 2), (1, 3), (2, 1), (2, 2), (2, 3);"
      "INSERT INTO regions VALUES (1, 0, 'r1', 1), (2, 1, 'r2', 1);"
      "INSERT INTO region_relations VALUES (1, 1, 1), (1, 2, 1), (2, 1, 1);"
      "INSERT INTO annotations (id, annotation) VALUES (1, 'dog');"
      "INSERT INTO annotations_plugins_relations VALUES (1, 2), (1, 3);");
  auto const count = [&] { return db.value("SELECT images_count FROM annotations WHERE id = 1"); };

  // One row on photo 1 gives a count of 1.
  db.exec("INSERT INTO annotation_relations VALUES (1, 1, 1, 2, 0.9)");
  EXPECT_EQ(count(), "1");
  // A second region and a second tagger on the same photo leave the count at 1, since only
  // distinct photos count.
  db.exec("INSERT INTO annotation_relations VALUES (1, 2, 1, 2, 0.8)");  // second region
  db.exec("INSERT INTO annotation_relations VALUES (1, 1, 1, 3, 0.7)");  // second tagger
  EXPECT_EQ(count(), "1");
  // Photo 1 still has rows for region 1, so the delete trigger's NOT EXISTS condition fails and
  // the count stays 1.
  db.exec("DELETE FROM annotation_relations WHERE region_id = 2");
  EXPECT_EQ(count(), "1");
  // Tagger 2's row moves to photo 2 while tagger 3's stays on photo 1, so two photos are counted.
  db.exec("UPDATE annotation_relations SET image_id = 2 WHERE plugin_id = 2");
  EXPECT_EQ(count(), "2");
  // Now both rows sit on photo 2 and photo 1 has none, so the count is back to 1.
  db.exec("UPDATE annotation_relations SET image_id = 2 WHERE plugin_id = 3");
  EXPECT_EQ(count(), "1");
  db.exec("DELETE FROM annotation_relations");
  // Deleting every row brings the count to 0.
  EXPECT_EQ(count(), "0");
}

}  // namespace
}  // namespace qor::tessiv::utility

// The database transaction end to end on files made by sqliteCreate: compose,
// run on the pooled connection, parse; and the composition of the schema
// steps and update-marker reads that the transaction runs at engine start.

#include "qor/tessiv/engine/database/DatabaseTransaction.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SqlCompositionFixture.hpp"
#include "TestDatabase.hpp"
#include "qor/tessiv/engine/database/operations/AddErrorImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/CheckDatabaseIntegrityOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetDatabaseUpdateInfosOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetErrorImagesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetFileUrisByIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImageIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesAnalysisStatusOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationAddColumnAnalysisStatusToTableImages.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationCorrectAnnotationConfidences.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationCreateTableTessivInfo.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationFixImageAnalysisStatus.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationFixImagesPluginsRelationPreserveAnnotations.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationImagesTableRemoveHashKeys.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationInitializeRepairBitcodes.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationPluginsVersions.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationRegionRelationsForeignKey.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationRegionsDetachments.hpp"
#include "qor/tessiv/engine/database/operations/VacuumDatabaseOperation.hpp"
#include "qor/tessiv/engine/database/results/DatabaseIntegrityResult.hpp"
#include "qor/tessiv/engine/database/results/DatabaseUpdateInfosResult.hpp"
#include "qor/tessiv/engine/database/results/ErrorImagesResult.hpp"
#include "qor/tessiv/engine/database/results/FileUrisByIdsResult.hpp"
#include "qor/tessiv/engine/database/results/ImageIdsResult.hpp"
#include "qor/tessiv/engine/database/results/ImagesAnalysisStatusResult.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine::database {
namespace {

using namespace operations;
using error_handling::StatusCodes;
using error_handling::TessivException;
using qor::tessiv::testing::pointPoolAt;
using qor::tessiv::testing::RawDb;
using qor::tessiv::testing::TempFolder;
using Transaction = DatabaseTransaction<sqlite::QueryComposer, sqlite::DatabaseInterface,
                                        sqlite::QueryResultParser>;

// Each test gets a fresh folder, a new file built with every schema step by sqliteCreate, and the
// process-wide pool pointed at that file.
class DatabaseTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT stops the test at once if the file could not be built, so no later check runs against
    // a missing schema. The pool is pointed only after the file exists.
    ASSERT_EQ(utility::sqliteCreate(path_, true), utility::kSqliteCreateDone);
    pointPoolAt(path_);
  }
  void TearDown() override {
    // Closes the connections before the folder goes.
    utility::make_static<sqlite::DatabaseInterface>().reset();
  }

  TempFolder folder_;
  // Uses folder_, which is declared first and so is built first.
  std::string path_ = folder_.file("backend.db");
  // The process-wide pool that the transaction binds reads the configuration
  // when it is first built.
  bool configured_ = (qor::tessiv::testing::installConfiguration(path_), true);
  // Declared after configured_: members are initialised in declaration order, so the configuration
  // is in place before the transaction and its pool are built. Moving this member above
  // configured_ would build them without it.
  Transaction transaction_;
};

// The result lists the processed_update markers in the same order as a direct read of the table by
// id descending. On success the description stays empty. A new file has the last schema step's
// marker first and at least 25 markers in all.
TEST_F(DatabaseTransactionTest, ReadsTheUpdateMarkersNewestFirst) {
  DatabaseUpdateInfosResult result;
  transaction_(GetDatabaseUpdateInfosOperation(), result);
  ASSERT_TRUE(result.status()) << result.description();
  EXPECT_EQ(result.description(), "");
  RawDb db(path_);
  EXPECT_EQ(result.databaseUpdateInfos(),
            db.rows("SELECT processed_update FROM database_update_info ORDER BY id DESC"));
  EXPECT_EQ(result.databaseUpdateInfos().front(), "UpdatedRegionsDetachments");
  EXPECT_GE(result.databaseUpdateInfos().size(), 25u);
}

TEST_F(DatabaseTransactionTest, NewDatabaseHasNoIntegrityErrors) {
  DatabaseIntegrityResult result;
  transaction_(CheckDatabaseIntegrityOperation(), result);
  ASSERT_TRUE(result.status()) << result.description();
  EXPECT_TRUE(result.integrityErrors().empty());
}

TEST_F(DatabaseTransactionTest, DisabledDatabaseRunsNothing) {
  // A file that does not exist: running anything would fail with 208.
  pointPoolAt(folder_.file("missing.db"), /*databaseEnabled=*/false);
  // With the database disabled, the transaction leaves the result as constructed: status false,
  // the default description, no markers. The missing file is never created, which shows no
  // connection was opened.
  DatabaseUpdateInfosResult result;
  transaction_(GetDatabaseUpdateInfosOperation(), result);
  EXPECT_FALSE(result.status());
  EXPECT_EQ(result.description(), "Default description");
  EXPECT_TRUE(result.databaseUpdateInfos().empty());
  EXPECT_FALSE(std::filesystem::exists(folder_.file("missing.db")));
}

// Dispatch reaches the composer's root overload, which throws before the pool is used. That is why
// the pool can point at a missing file here. The result keeps its default description because the
// throw leaves the transaction before any result is written.
TEST_F(DatabaseTransactionTest, OperationWithoutComposerThrowsBeforeAnySql) {
  pointPoolAt(folder_.file("missing.db"));
  StatusResult result;
  try {
    // A class without a tag of its own reaches the root's overload.
    struct WithoutComposer : DatabaseOperation {};
    transaction_(WithoutComposer(), result);
    FAIL() << "expected the composer's not-implemented answer";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(),
                 "QueryComposer: composeQuery is not implemented for this Operation "
                 "(DatabaseOperation)");
  }
  EXPECT_EQ(result.description(), "Default description");
}

// A plain DatabaseOperationResult has no parse of its own, so the step is composed, run and
// committed, and only then does the parse throw. The marker count rising by two shows the commit
// came first.
TEST_F(DatabaseTransactionTest, WriteWithoutParserCommitsThenThrows) {
  RawDb db(path_);
  std::string const before = db.value("SELECT COUNT(*) FROM database_update_info");
  DatabaseOperationResult plain;
  EXPECT_THROW(transaction_(UpdateOperationCreateTableTessivInfo(), plain), std::runtime_error);
  EXPECT_EQ(std::stoi(db.value("SELECT COUNT(*) FROM database_update_info")), std::stoi(before) + 2)
      << "the step's two markers were committed before the parse";
}

TEST_F(DatabaseTransactionTest, FailingStatementBecomesAFailedResult) {
  // The work list exists in a new file, so the step's CREATE TABLE fails and
  // the whole step is rolled back.
  RawDb db(path_);
  std::string const before = db.value("SELECT COUNT(*) FROM database_update_info");
  StatusResult result;
  transaction_(UpdateOperationInitializeRepairBitcodes({"ColorHistogramExtractor"},
                                                       "UpdateInitializeRepairHSVBitcodes", true),
               result);
  EXPECT_FALSE(result.status());
  EXPECT_NE(result.description().find("already exists"), std::string::npos) << result.description();
  // The count is unchanged, so the rollback also undid the step's marker insert, which is in the
  // same transaction as the failing CREATE TABLE.
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM database_update_info"), before);
}

// Step 20 on a file whose photos were analysed before the status column
// existed: only the photo related to every configured plug-in version counts
// as analysed afterwards.
TEST_F(DatabaseTransactionTest, FixAnalysisStatusStepUpdatesOnlyFullyAnalysedPhotos) {
  RawDb db(path_);
  db.exec(
      "INSERT INTO plugins (id, plugin_name, major_version, minor_version) VALUES "
      "(1, 'SceneTagger', 2, 0), (2, 'ColorExtractor', 1, 1), (3, 'ColorExtractor', 1, 0);"
      "INSERT INTO images (id, file_uri, custom_id, analysis_status) VALUES "
      "(1, 'file:///a.jpg', NULL, 2), (2, 'file:///b.jpg', NULL, 2), (3, 'file:///c.jpg', 5, 0);"
      "INSERT INTO images_plugins_relations (image_id, plugin_id) VALUES "
      "(1, 1), (1, 2), (2, 1), (2, 3), (3, 1), (3, 2);");
  StatusResult result;
  // The configured pair is SceneTagger 2.0 (plugin 1) and ColorExtractor 1.1 (plugin 2). Image 1
  // is related to both, so its status goes from 2 to 1. Image 2 matches only plugin 1 because
  // plugin 3 is version 1.0, so it keeps 2. Image 3 has status 0 and the update touches only rows
  // with status 2.
  transaction_(
      UpdateOperationFixImageAnalysisStatus({{"SceneTagger", {2, 0}}, {"ColorExtractor", {1, 1}}}),
      result);
  ASSERT_TRUE(result.status()) << result.description();
  EXPECT_EQ(db.rows("SELECT id, analysis_status FROM images ORDER BY id"),
            (std::vector<std::string>{"1|1", "2|2", "3|0"}));
  EXPECT_EQ(db.value("SELECT processed_update FROM database_update_info ORDER BY id DESC LIMIT 1"),
            "UpdatedFixImageAnalysisStatus2");
}

// Step 19: photos related to the scene-embedding extractor become related to
// the configured tagger versions; relations that exist stay single.
TEST_F(DatabaseTransactionTest, FixPluginsRelationStepRelatesTheConfiguredTaggers) {
  RawDb db(path_);
  db.exec(
      "INSERT INTO plugins (id, plugin_name, major_version, minor_version) VALUES "
      "(1, 'SceneEmbeddingExtractor', 1, 0), (2, 'SceneTagger', 2, 0), (3, 'ColorTagger', 1, 1);"
      "INSERT INTO images (id, file_uri, custom_id, analysis_status) VALUES "
      "(1, 'file:///a.jpg', NULL, 1), (2, 'file:///b.jpg', NULL, 1);"
      "INSERT INTO images_plugins_relations (image_id, plugin_id) VALUES (1, 1), (1, 2), (2, 3);");
  StatusResult result;
  transaction_(UpdateOperationFixImagesPluginsRelationPreserveAnnotations(
                   {{"SceneTagger", {2, 0}}, {"ColorTagger", {1, 1}}}, "SceneEmbeddingExtractor"),
               result);
  ASSERT_TRUE(result.status()) << result.description();
  // Image 1 is related to the embedding extractor (plugin 1), so it gains a relation to each
  // configured tagger. Its relation to plugin 2 already exists and INSERT OR IGNORE leaves it
  // single, while plugin 3 is new. Image 2 has no relation to plugin 1 and keeps only (2, 3).
  EXPECT_EQ(db.rows("SELECT image_id, plugin_id FROM images_plugins_relations "
                    "ORDER BY image_id, plugin_id"),
            (std::vector<std::string>{"1|1", "1|2", "1|3", "2|3"}));
}

// The composer's own statements, byte for byte, and its foreign-key flags.
// Custom ids above 2^63 - 1 (the plug-in's negative photo ids, widened with
// their sign) went into the SQL as unsigned literals, which SQLite stores as
// REAL: every such id read back as 1, any two of them compared equal, and the
// reads that allow only 32-bit custom ids refused them.
TEST_F(DatabaseTransactionTest, CustomIdsAboveTheSignedRangeSurviveTheRoundTrip) {
  // Converting -30LL to unsigned gives 2^64 - 30, which is above 2^63 - 1. minus5 is 2^64 - 5.
  unsigned long long const minus30 = static_cast<unsigned long long>(-30LL);
  unsigned long long const minus5 = static_cast<unsigned long long>(-5LL);
  for (auto const& [uri, id] : std::vector<std::pair<std::string, unsigned long long>>{
           {"file:///a.jpg", minus30}, {"file:///b.jpg", minus5}, {"file:///c.jpg", 7}}) {
    UnregisteredImage image(uri);
    image.setCustomId(id);
    StatusResult stored;
    transaction_(AddImageOperation(image, {}, {}, {}, {}, {}, utility::ANALYSIS_STATUS_ANALYZED),
                 stored);
    ASSERT_TRUE(stored.status()) << stored.description();
  }
  UnregisteredImage failed("file:///d.jpg");
  // 2^64 - 6 has the bits of -6. It goes through the error-image path rather than the add-image
  // path.
  failed.setCustomId(minus5 - 1);
  StatusResult storedError;
  transaction_(AddErrorImageOperation(failed, IMAGE_ERROR_NOT_OPENABLE), storedError);
  ASSERT_TRUE(storedError.status()) << storedError.description();
  // Stored as the signed 64-bit integers of the same bits.
  EXPECT_EQ(RawDb(path_).rows("SELECT custom_id, typeof(custom_id) FROM images ORDER BY id"),
            (std::vector<std::string>{"-30|integer", "-5|integer", "7|integer"}));

  FileUrisByIdsResult uris;
  // The lookup is by the unsigned custom id, and the map key comes back as the same unsigned
  // value. The signed value read from the file is therefore converted back with its bits
  // unchanged.
  transaction_(GetFileUrisByIdsOperation({minus30}, /*useCustomIds=*/true), uris);
  ASSERT_TRUE(uris.status()) << uris.description();
  EXPECT_EQ(uris.fileUris(), (FileUrisByIdsResult::FileUris{{minus30, "file:///a.jpg"}}));

  ImageIdsResult ids;
  transaction_(GetImageIdsOperation(RegisteredImage("file:///b.jpg")), ids);
  ASSERT_TRUE(ids.status()) << ids.description();
  ASSERT_EQ(ids.elements().size(), 1u);
  // The fourth tuple field is compared with the custom id given when the image was added.
  EXPECT_EQ(std::get<3>(ids.elements().front()), minus5);

  ImagesAnalysisStatusResult status;
  transaction_(GetImagesAnalysisStatusOperation(minus30), status);
  ASSERT_TRUE(status.status()) << status.description();
  EXPECT_EQ(status.customIds(),
            (ImagesAnalysisStatusResult::CustomIds{{"file:///a.jpg", minus30}}));

  ErrorImagesResult errors;
  transaction_(GetErrorImagesOperation(), errors);
  ASSERT_TRUE(errors.status()) << errors.description();
  ASSERT_EQ(errors.elements().size(), 1u);
  // The error image's custom id is the second field and comes back as 2^64 - 6.
  EXPECT_EQ(std::get<1>(errors.elements().front()), minus5 - 1);
}

// Only the composer is built here; nothing runs against a database. The lambda collects the SQL of
// each (sql, parameters) pair that dispatch returns. It expects no bound parameters, so every name
// and version must be written into the statement text itself.
TEST(SchemaStepCompositionTest, StatementsAndForeignKeyFlags) {
  sqlite::QueryComposer composer;
  auto statements = [&](DatabaseOperation const& operation) {
    std::vector<std::string> texts;
    for (auto const& [sql, parameters] : composer.dispatch(operation).queries) {
      EXPECT_TRUE(parameters.empty());
      texts.push_back(sql);
    }
    return texts;
  };
  EXPECT_EQ(statements(GetDatabaseUpdateInfosOperation()),
            std::vector<std::string>{
                "SELECT processed_update FROM database_update_info ORDER BY id DESC;"});
  EXPECT_EQ(statements(CheckDatabaseIntegrityOperation()),
            std::vector<std::string>{"PRAGMA quick_check;"});
  // Only the last statement of this step is pinned: it marks as status 2 every image that has any
  // plugin relation.
  EXPECT_EQ(statements(UpdateOperationAddColumnAnalysisStatusToTableImages({"SceneTagger"})).back(),
            "UPDATE images SET analysis_status = 2 WHERE id IN ( SELECT image_id FROM "
            "images_plugins_relations )");
  EXPECT_EQ(
      statements(UpdateOperationFixImagesPluginsRelationPreserveAnnotations(
          {{"SceneTagger", {2, 0}}}, "SceneEmbeddingExtractor")),
      (std::vector<std::string>{
          "INSERT OR IGNORE INTO images_plugins_relations (image_id, plugin_id) SELECT image_id, ( "
          "SELECT id FROM plugins WHERE plugin_name = 'SceneTagger' AND major_version = 2 AND "
          "minor_version = 0 ) FROM images_plugins_relations WHERE plugin_id IN ( SELECT "
          "plugins.id FROM plugins WHERE plugin_name = 'SceneEmbeddingExtractor' )",
          "INSERT INTO database_update_info(processed_update) "
          "VALUES('UpdatedFixImagesPluginsRelationPreserveAnnotations');"}));
  // The HAVING count equals the two configured plugins, and the final AND limits the change to
  // images whose status is still 2.
  EXPECT_EQ(statements(UpdateOperationFixImageAnalysisStatus({{"A", {1, 0}}, {"B", {2, 3}}})),
            (std::vector<std::string>{
                "UPDATE images SET analysis_status = 1 WHERE id IN ( SELECT image_id FROM ( "
                "SELECT image_id, plugin_id FROM images_plugins_relations ) WHERE plugin_id IN ( "
                "SELECT id FROM plugins WHERE (plugin_name = 'A' AND major_version = 1 AND "
                "minor_version = 0) OR (plugin_name = 'B' AND major_version = 2 AND minor_version "
                "= 3) ) GROUP BY image_id HAVING count(plugin_id) = 2 ) AND analysis_status = 2;",
                "INSERT INTO database_update_info(processed_update) "
                "VALUES('UpdatedFixImageAnalysisStatus2');"}));

  // Holds a reference, so each step is a named object declared before the loop and lives past it.
  // typeid names the dynamic type of a failing step in the message.
  struct Flag {
    DatabaseOperation const& operation;
    bool foreignKeysOff;
  };
  UpdateOperationPluginsVersions const step3({{"SceneTagger", {2, 0}}});
  UpdateOperationRegionRelationsForeignKey const step4;
  UpdateOperationImagesTableRemoveHashKeys const step8;
  UpdateOperationRegionsDetachments const step25;
  UpdateOperationFixImageAnalysisStatus const step20({{"A", {1, 0}}});
  // Steps 3, 4 and 8 run with foreign keys switched off; steps 25 and 20 keep them on.
  for (Flag const& flag : {Flag{step3, true}, Flag{step4, true}, Flag{step8, true},
                           Flag{step25, false}, Flag{step20, false}}) {
    EXPECT_EQ(composer.dispatch(flag.operation).getDisableForeignKeys(), flag.foreignKeysOff)
        << typeid(flag.operation).name();
  }
}

// Plug-in names are written into the statements between quotes; one that
// could close the quote must never reach SQL.
TEST(SchemaStepCompositionTest, RefusesNamesThatAreNotPlainIdentifiers) {
  // The same name is placed in each position where a schema step writes a plug-in or marker name.
  // Every dispatch must throw TessivException with INVALID_ARGUMENT, and the description must end
  // with the refused text, before any statement is handed back.
  sqlite::QueryComposer composer;
  std::string const bad = "x' OR '1'='1";
  std::vector<std::function<void()>> const steps = {
      [&] {
        composer.dispatch(UpdateOperationPluginsVersions({{bad, {1, 0}}}));
      },
      [&] { composer.dispatch(UpdateOperationCorrectAnnotationConfidences(bad, "")); },
      [&] {
        composer.dispatch(UpdateOperationFixImagesPluginsRelationPreserveAnnotations(
            {{"SceneTagger", {1, 0}}}, bad));
      },
      [&] {
        composer.dispatch(UpdateOperationFixImageAnalysisStatus({{bad, {1, 0}}}));
      },
      [&] { composer.dispatch(UpdateOperationInitializeRepairBitcodes({"A"}, bad, true)); },
  };
  for (auto const& step : steps) {
    try {
      step();
      ADD_FAILURE() << "expected status 100";
    } catch (TessivException const& e) {
      EXPECT_EQ(e.statusCode(), StatusCodes::INVALID_ARGUMENT);
      EXPECT_EQ(e.description(), "QueryComposer: name not allowed in a schema step: " + bad);
    }
  }
  // Empty names stand for an absent tagger in the confidence step.
  EXPECT_NO_THROW(composer.dispatch(UpdateOperationCorrectAnnotationConfidences("", "")));
}

}  // namespace
}  // namespace qor::tessiv::engine::database

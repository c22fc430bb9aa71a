// Maintenance statements, version records and user update steps, run through
// the real transaction against a new database.

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "SqlCompositionFixture.hpp"
#include "qor/tessiv/engine/database/operations/AddTessivVersionInfoOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddUserUpdateStepOperation.hpp"
#include "qor/tessiv/engine/database/operations/BackupDatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/CleanupDatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetTessivVersionInfosOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetUserUpdateStepsOperation.hpp"
#include "qor/tessiv/engine/database/operations/OptimizeDatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/VacuumDatabaseOperation.hpp"
#include "qor/tessiv/engine/database/results/StringListResult.hpp"
#include "qor/tessiv/engine/database/results/TessivVersionInfosResult.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::database::operations;

// Uses the shared fixture unchanged: a new database, write, read and direct transaction_ calls.
class MaintenanceRecordCompositionTest : public SqlCompositionTest {};

TEST_F(MaintenanceRecordCompositionTest, VersionRecordsComeBackNewestFirst) {
  write(AddTessivVersionInfoOperation(4, 2));
  write(AddTessivVersionInfoOperation(5, 0));
  auto const result = read<TessivVersionInfosResult>(GetTessivVersionInfosOperation());
  // At least two records must exist. Only the order of the two written here is checked, newest
  // first by major and then minor version.
  ASSERT_GE(result.elements().size(), 2u);
  EXPECT_EQ(result.elements()[0], (std::pair<unsigned, unsigned>{5, 0}));
  EXPECT_EQ(result.elements()[1], (std::pair<unsigned, unsigned>{4, 2}));
}

TEST_F(MaintenanceRecordCompositionTest, UserUpdateStepIsRecordedOnce) {
  // Step text with quotes and a comment marker, written twice below, must appear once.
  std::string const step = "Rebuild 'thumbnails' -- once";
  write(AddUserUpdateStepOperation(step));
  write(AddUserUpdateStepOperation(step));
  write(AddUserUpdateStepOperation("Second"));
  auto const result = read<StringListResult>(GetUserUpdateStepsOperation());
  EXPECT_EQ(std::count(result.elements().begin(), result.elements().end(), step), 1);
  EXPECT_EQ(std::count(result.elements().begin(), result.elements().end(), "Second"), 1);
}

TEST_F(MaintenanceRecordCompositionTest, CleanupRemovesOnlyUnreferencedRegions) {
  // Region 2 has no relation to any photo, so cleanup may delete it, while region 1 is still
  // referenced by photo 1.
  db().exec(
      "INSERT INTO plugins (id, plugin_name, major_version, minor_version) VALUES (1, 'Seg', 1, 0);"
      "INSERT INTO images (id, file_uri, analysis_status) VALUES (1, 'file:///a.jpg', 1);"
      "INSERT INTO images_plugins_relations (image_id, plugin_id) VALUES (1, 1);"
      "INSERT INTO regions (id, region_number, region_data, region_type) VALUES "
      "(1, 0, 'used', 1), (2, 1, 'orphan', 1);"
      "INSERT INTO region_relations (image_id, region_id, plugin_id) VALUES (1, 1, 1);");
  write(CleanupDatabaseOperation());
  EXPECT_EQ(db().rows("SELECT id FROM regions ORDER BY id"), Rows{"1"});
}

// Vacuum and backup are refused inside an explicit transaction, so they only
// work as single statements.
TEST_F(MaintenanceRecordCompositionTest, VacuumOptimizeAndBackupRun) {
  // A photo with a known id, to find again in the backup copy.
  db().exec(
      "INSERT INTO images (id, file_uri, analysis_status) VALUES (7, 'file:///kept.jpg', 1);");
  write(VacuumDatabaseOperation());
  write(OptimizeDatabaseOperation());
  // The copy's file name contains a space.
  std::string const copy = folder_.file("backup copy.db");
  write(BackupDatabaseOperation(copy));
  ASSERT_TRUE(std::filesystem::exists(copy));
  // Opens the copy on its own and checks that the photo row was carried into it.
  RawDb backup(copy);
  EXPECT_EQ(backup.value("SELECT file_uri FROM images WHERE id = 7"), "file:///kept.jpg");
}

TEST_F(MaintenanceRecordCompositionTest, BackupIntoAnExistingFileFails) {
  std::string const copy = folder_.file("taken.db");
  write(BackupDatabaseOperation(copy));
  StatusResult again;
  // A second backup to the same path must fail. The status is read from a direct transaction_
  // call.
  transaction_(BackupDatabaseOperation(copy), again);
  EXPECT_FALSE(again.status());
}

}  // namespace
}  // namespace qor::tessiv::testing

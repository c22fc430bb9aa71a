// The library as the server links it: only the class is reached, and the
// engine's exception it throws is caught as the server's own
// TessivException although the library keeps its copy of the type local.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "UpdaterTestSupport.hpp"
#include "qor/tessiv/tools/DatabaseUpdater.hpp"

namespace qor::tessiv::testing {
namespace {

using error_handling::StatusCodes;
using error_handling::TessivException;
using tools::DatabaseUpdater;

TEST(DatabaseUpdaterLibraryTest, ItsExceptionsAreTheEnginesType) {
  TempFolder folder;
  try {
    DatabaseUpdater updater(folder.file("backend.db"));
    FAIL() << "opened a file that does not exist";
  } catch (TessivException const& e) {
    EXPECT_EQ(e.statusCode(), StatusCodes::DATABASE_FILE_MISSING);
  }
  try {
    DatabaseUpdater::migrateToRegionsUpdate(folder.file("backend.db"),
                                            folder.file("backend.db.old"), "./");
    FAIL() << "migrated a file that does not exist";
  } catch (TessivException const& e) {
    EXPECT_EQ(e.statusCode(), StatusCodes::DATABASE_FILE_MISSING);
  }
  EXPECT_TRUE(filesIn(folder.path()).empty());
}

TEST(DatabaseUpdaterLibraryTest, TakesBothUpdateStepsOnAPreRegionsFile) {
  TempFolder folder;
  std::string const path = folder.file("backend.db");
  makeDatabase(path, kPreRegions, "DROP TABLE annotations_plugins_relations;");
  {
    DatabaseUpdater updater(path);
    updater.renamePlugin("PortraitLegacyTagger", "PortraitTagger");
    updater.renamePlugin("SceneContentLegacyTagger", "SceneContentTagger");
    updater.addTableAnnotationsPluginsRelations({{"SceneContentTagger", {"church_outdoor"}}});
  }
  DatabaseUpdater::migrateToRegionsUpdate(path, path + ".old", "./");
  RawDb db(path);
  EXPECT_EQ(db.value("SELECT count(*) FROM region_relations"), "4");
  EXPECT_TRUE(std::filesystem::is_regular_file(path + ".old"));
}

}  // namespace
}  // namespace qor::tessiv::testing

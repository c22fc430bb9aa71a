// The schema steps the engine runs at start-up on files of older releases.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.hpp"
#include "OldReleases.hpp"
#include "qor/tessiv/engine/database/utility/SchemaUpdatePlan.hpp"

namespace qor::tessiv::testing {
namespace {

using Rows = std::vector<std::string>;

// The fixture reads database_update_info, where each schema step that has run leaves its marker
// string. Removing a marker makes the next start treat that step as not yet run.
class DatabaseUpdatesTest : public EngineTest {
 protected:
  // Collecting into a set drops order and duplicates, so equality with allMarkers checks only
  // which markers exist. The count query in the first test checks the number of rows separately.
  std::set<std::string> markers() const {
    Rows const all = rows("SELECT processed_update FROM database_update_info");
    return {all.begin(), all.end()};
  }
  // These are the markers of every step in the update plan: what a file holds once every step has
  // run.
  static std::set<std::string> allMarkers() {
    std::set<std::string> all;
    for (auto const& step : utility::schemaSteps()) all.emplace(step.marker);
    return all;
  }
  void dropMarker(std::string const& marker) {
    db().exec("DELETE FROM database_update_info WHERE processed_update = '" + marker + "'");
  }
  // The same settings with one test feature type and one test tagger, used wherever the
  // plugin-related steps are started.
  EngineSettings loadedPlugins() const {
    EngineSettings s = settings();
    s.featureTypes = {"CoreTestExtractor"};
    s.automatedTaggers = {"CoreTestTagger"};
    return s;
  }
};

TEST_F(DatabaseUpdatesTest, AnEarlyReleaseReachesEveryMarkerAndTheUserStep) {
  removeDatabase();
  db().exec(kEarlyRelease);
  start(loadedPlugins());
  // Step 8 gave images its status column, so step 14 was left out of the run
  // instead of failing on the existing column.
  EXPECT_EQ(markers(), allMarkers());
  EXPECT_EQ(rows("SELECT processed_update FROM database_user_update_info"), Rows{"update-ai-zk4"});
  // A second start must add no rows, because steps whose marker is already present are not run
  // again.
  std::string const recorded = value("SELECT count(*) FROM database_update_info");
  start(loadedPlugins());
  EXPECT_EQ(value("SELECT count(*) FROM database_update_info"), recorded);
  EXPECT_EQ(rows("SELECT id, analysis_status FROM images ORDER BY id"),
            (Rows{"1|2", "2|2", "3|0"}));
  EXPECT_EQ(value("PRAGMA integrity_check"), "ok");
}

TEST_F(DatabaseUpdatesTest, WithUpdatesOffTheFirstMissingMarkerIsNamed) {
  EngineSettings s = settings();
  s.automaticUpdates = false;
  start(s);  // every marker present: nothing to do
  // The running handler is dropped before the file is edited and started again.
  handler.reset();
  dropMarker("UpdatedRegionsDetachments");
  // Markers count only when spelled exactly; unknown ones are ignored.
  db().exec(
      "INSERT INTO database_update_info (processed_update) VALUES "
      "('updatedregionsdetachments'), ('SomethingElse')");
  // With automatic updates off, start refuses with DATABASE_NEEDS_UPDATE and names the missing
  // marker. The lower-case spelling and the unknown marker inserted above do not stand in for it.
  auto const error = thrown([&] { start(s); });
  EXPECT_EQ(error.statusCode(), error_handling::DATABASE_NEEDS_UPDATE);
  EXPECT_EQ(error.description(),
            "RequestHandler: processDatabaseUpdateIfNecessary: Need to update database "
            "(UpdatedRegionsDetachments).");
}

TEST_F(DatabaseUpdatesTest, AFailingStepNamesItsMarkerOrItsOperation) {
  struct Case {
    char const* marker;
    char const* prefix;
  };
  // Both steps add a column that a current file has already.
  Case const cases[] = {
      {"UpdatedAddColumnImagesCountToTableAnnotations",
       "RequestHandler: processDatabaseUpdateIfNecessary: DatabaseOperation for "
       "UpdatedAddColumnImagesCountToTableAnnotations: "},
      {"UpdatedImagesTableAddAnalysisStatus",
       "RequestHandler: processDatabaseUpdateIfNecessary: "
       "UpdateOperationAddColumnAnalysisStatusToTableImages: "},
  };
  for (Case const& c : cases) {
    freshDatabase();
    dropMarker(c.marker);
    auto const error = thrown([&] { start(loadedPlugins()); });
    EXPECT_EQ(error.statusCode(), error_handling::DATABASE_UPDATE_FAILED) << c.marker;
    // rfind(prefix, 0) == 0 tests "starts with". The first case shows the generic
    // "DatabaseOperation for <marker>" text, and the second names the step's own operation.
    EXPECT_EQ(error.description().rfind(c.prefix, 0), 0u) << error.description();
    EXPECT_NE(error.description().find("duplicate column name"), std::string::npos);
    // A step that fails leaves no marker, so it is tried again on the next start.
    EXPECT_EQ(markers().count(c.marker), 0u);
  }
}

TEST_F(DatabaseUpdatesTest, TheRepairListIsFilledOnlyForFilesPastTheConfidenceCorrection) {
  for (bool const correctedBefore : {false, true}) {
    freshDatabase();
    db().exec(
        "DROP TABLE database_update_bitcodes;"
        "INSERT INTO plugins (id, plugin_name, major_version, minor_version) VALUES "
        "(1, 'ColorHistogramExtractor', 1, 0);"
        "INSERT INTO images (id, file_uri, analysis_status) VALUES (5, 'file:///a.jpg', 1);"
        "INSERT INTO images_plugins_relations VALUES (5, 1);");
    dropMarker("UpdateInitializeRepairHSVBitcodes");
    if (!correctedBefore) dropMarker("UpdatedCorrectAnnotationConfidences");
    start(loadedPlugins());
    // With both markers dropped, the correction step runs in the same start and the repair list
    // stays empty. With the correction already recorded, image 5 and plugin 1 are listed as "5|1".
    EXPECT_EQ(rows("SELECT image_id, plugin_id FROM database_update_bitcodes"),
              correctedBefore ? Rows{"5|1"} : Rows{});
    EXPECT_EQ(markers(), allMarkers());
  }
}

}  // namespace
}  // namespace qor::tessiv::testing

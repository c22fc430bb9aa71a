// Handing a tagger's stored data to its current version, and removing the
// stored data of plug-ins the client no longer uses.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.hpp"
#include "qor/tessiv/engine/messages/requests/RemovePluginsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateTaggerRequest.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;
using Rows = std::vector<std::string>;

// Each test starts the engine with fullSettings() only after the code-table model has been written
// under "P1", so the model is already in place when the engine starts.
class PluginMaintenanceTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    plugins.writeModel(kCodeTable, "P1");
    start(fullSettings());
  }
  // The reply status expected of every accepted RemovePluginsRequest: code 0 with exactly this
  // text.
  Status const removed{0, "RemovePluginsRequest was successful"};
};

TEST_F(PluginMaintenanceTest, AnEarlierTaggerVersionHandsItsDataToTheLoadedOne) {
  // Stores version 3.3 of CoreTestTagger under id 90, with one photo and two annotations ("cat",
  // "bird") linked to that row.
  db().exec(
      "INSERT INTO images (id, file_uri, analysis_status) VALUES (1, 'file:///a.jpg', 1);"
      "INSERT INTO plugins (id, plugin_name, major_version, minor_version) VALUES "
      "(90, 'CoreTestTagger', 3, 3);"
      "INSERT INTO images_plugins_relations VALUES (1, 90);"
      "INSERT INTO annotations (id, annotation) VALUES (50, 'cat'), (51, 'bird');"
      "INSERT INTO annotations_plugins_relations VALUES (50, 90), (51, 90);");
  // The update is asked by name only; the stored 3.3 data is handed to the tagger version the
  // engine has loaded.
  EXPECT_EQ(statusOf(send(UpdateTaggerRequest("CoreTestTagger"))),
            (Status{0, "UpdateTaggerRequest was successful"}));
  // rows() joins a row's columns with "|", so "3|4" means major 3, minor 4: the only
  // CoreTestTagger row now carries the loaded version.
  EXPECT_EQ(rows("SELECT major_version, minor_version FROM plugins WHERE plugin_name = "
                 "'CoreTestTagger'"),
            Rows{"3|4"});
  // The photo's link still resolves to a row named CoreTestTagger, so the photo is kept through
  // the update.
  EXPECT_EQ(rows("SELECT plugin_name FROM images_plugins_relations JOIN plugins ON id = plugin_id"),
            Rows{"CoreTestTagger"});
  // Only annotations the loaded tagger knows stay linked to it.
  EXPECT_EQ(rows("SELECT annotation FROM annotations_plugins_relations JOIN annotations ON id = "
                 "annotation_id"),
            Rows{"cat"});
}

TEST_F(PluginMaintenanceTest, OnlyLoadedAutomatedTaggersCanBeUpdated) {
  // A loaded recommender is refused with the same code 100 as an unknown name, and the name is
  // appended after "Tagger unknown ".
  for (std::string const name : {"CoreTestRecommender", "Unknown"}) {
    EXPECT_EQ(statusOf(send(UpdateTaggerRequest(name))),
              (Status{100, "RequestHandler: UpdateTaggerRequest: Tagger unknown " + name}));
  }
}

TEST_F(PluginMaintenanceTest, SegmentersAndLoadedAutomatedTaggersAreNotRemoved) {
  // Snapshot of all plug-in names, compared after the two refusals to show that neither of them
  // removed anything.
  std::string const before = value("SELECT group_concat(plugin_name) FROM plugins");
  EXPECT_EQ(statusOf(send(RemovePluginsRequest({"CoreTestSegmenter"}, {}, {}, {}))),
            (Status{116, "RemovePluginsRequest is not implemented for segmenter types"}));
  // Naming a loaded automated tagger in the fourth list refuses the whole request; the unchanged
  // plug-in list below shows that the entry in the second list stayed too.
  EXPECT_EQ(statusOf(send(RemovePluginsRequest({}, {"CoreTestExtractor"}, {}, {"CoreTestTagger"}))),
            (Status{116, "RemovePluginsRequest is not implemented for automated tagger types"}));
  EXPECT_EQ(value("SELECT group_concat(plugin_name) FROM plugins"), before);
  // Four empty lists are accepted and answered with the success status.
  EXPECT_EQ(statusOf(send(RemovePluginsRequest({}, {}, {}, {}))), removed);
}

TEST_F(PluginMaintenanceTest, GonePluginsLoseTheirTablesAndALoadedRecommenderStartsAfresh) {
  // Creates a "_descriptors" table for the gone plug-in Old and a "_bitcodes" table for a gone
  // mapper, gives Old a plugins row, and links a photo to the loaded recommender.
  db().exec(
      "CREATE TABLE Old_descriptors (image_id INTEGER, region_id INTEGER, feature_data BLOB);"
      "CREATE TABLE OldMapper_Old_C8Q2_bitcodes (image_id INTEGER, region_id INTEGER, "
      "bitcode_data BLOB);"
      "INSERT INTO plugins (plugin_name, major_version, minor_version) VALUES ('Old', 1, 0);"
      "INSERT INTO images (id, file_uri, analysis_status) VALUES (1, 'file:///a.jpg', 1);"
      "INSERT INTO images_plugins_relations SELECT 1, id FROM plugins WHERE plugin_name = "
      "'CoreTestRecommender';");
  // NotLoaded has no row at all, and naming it still leaves the request successful.
  EXPECT_EQ(statusOf(send(RemovePluginsRequest({}, {"Old"}, {"OldMapper_Old_C8Q2"},
                                               {"CoreTestRecommender", "NotLoaded"}))),
            removed);
  // Both tables are dropped from the schema, not just emptied.
  EXPECT_EQ(value("SELECT count(*) FROM sqlite_master WHERE name IN ('Old_descriptors', "
                  "'OldMapper_Old_C8Q2_bitcodes')"),
            "0");
  // Old's row is gone and NotLoaded never had one; the loaded recommender keeps its single row at
  // version 5.6.
  EXPECT_EQ(rows("SELECT plugin_name, major_version, minor_version FROM plugins WHERE plugin_name "
                 "IN ('Old', 'CoreTestRecommender', 'NotLoaded')"),
            Rows{"CoreTestRecommender|5|6"});
  // The only photo link, the recommender's, is removed as well, so that tagger keeps its row but
  // no photo counts as handled by it.
  EXPECT_EQ(value("SELECT count(*) FROM images_plugins_relations"), "0");
}

}  // namespace
}  // namespace qor::tessiv::testing

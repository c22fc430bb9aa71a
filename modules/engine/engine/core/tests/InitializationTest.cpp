// Start-up of the engine on real files: the version stamp, the plug-in rows
// and tables, the mapper models, the control tables and the plug-in folder.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.hpp"
#include "qor/error_handling/AlgorithmsException.hpp"

namespace qor::tessiv::testing {
namespace {

using Rows = std::vector<std::string>;

class InitializationTest : public EngineTest {};

TEST_F(InitializationTest, AFreshFileIsStampedOnceAndGetsEveryPluginRowAndTable) {
  plugins.writeModel(kCodeTable, "P1");
  LogCapture log;
  start(fullSettings());
  start(fullSettings());
  EXPECT_EQ(rows("SELECT tessiv_version_major, tessiv_version_minor FROM tessiv_version_info"),
            Rows{"1|6589"});
  // The version line ends with a blank after each version.
  EXPECT_NE(log.text().find("Tessiv Version History: 1.6589 \n"), std::string::npos);
  EXPECT_EQ(rows("SELECT plugin_name, major_version, minor_version FROM plugins ORDER BY "
                 "plugin_name"),
            (Rows{"CoreTestExtractor|2|1", "CoreTestMapper|1|2", "CoreTestRecommender|5|6",
                  "CoreTestSegmenter|1|0", "CoreTestTagger|3|4", "CustomPersonTagger|0|0",
                  "CustomTagger|0|0", "FullSizeTagger|0|0"}));
  EXPECT_EQ(
      rows("SELECT name FROM sqlite_master WHERE type = 'table' AND (name LIKE "
           "'%\\_descriptors' ESCAPE '\\' OR name LIKE '%\\_bitcodes' ESCAPE '\\') AND name != "
           "'database_update_bitcodes' ORDER BY name"),
      (Rows{"CoreTestExtractor_descriptors", "CoreTestMapper_CoreTestExtractor_C32Q2_bitcodes"}));
}

TEST_F(InitializationTest, TheMapperReadsItsModelBesideThePluginsUnderTheCodeTableName) {
  try {
    start(fullSettings());
    ADD_FAILURE() << "started without the mapper's model";
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()), "CoreTestMapper: no model at " + plugins.path() +
                                         "bitcodePlugins/CoreTestMapper_CoreTestExtractor_C32Q2"
                                         ".bc.model");
  }
}

// Shipped models made codes of 32 bits for tables of 128 and 256 bits, and
// the engine stored them, so that no code distance could be computed; a
// model of another length than its table's is refused at start-up. So are
// two kinds of model that started as well: one of 2-bit levels for a table
// of 4-bit levels (every distance wrong without a word), and one for
// descriptors of another length than its extractor gives (every photo's
// analysis refused).
TEST_F(InitializationTest, RefusesAMapperModelThatDoesNotFitItsTableOrExtractor) {
  EngineSettings s = fullSettings();
  // The stand-in gives descriptors of 4 values.
  s.featureTypes = {"SceneEmbeddingExtractor"};
  s.mappedFeature = "SceneEmbeddingExtractor";
  std::string const table = "CoreTestMapper_SceneEmbeddingExtractor_C32Q2";
  struct Case {
    std::string model;
    std::string refusal;  // after the model's path; none when it starts
  };
  std::vector<Case> const cases = {
      {"P1\nbits 16",
       "makes codes of 16 bits, but its code table " + table + " holds codes of 32 bits."},
      {"P1\nlevels 4",
       "makes levels of 4 bits, but its code table " + table + " holds levels of 2 bits."},
      {"P1\nlength 8", "takes descriptors of 8 values, but its code table " + table +
                           " is filled from SceneEmbeddingExtractor, whose descriptors hold 4 "
                           "values."},
      {"P1\nbits 32\nlevels 2\nlength 4", ""},
      // A model that takes descriptors of any length.
      {"P1", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.model);
    plugins.writeModel(table, c.model);
    if (c.refusal.empty()) {
      EXPECT_NO_THROW(start(s));
      continue;
    }
    auto const error = thrown([&] { start(s); });
    EXPECT_EQ(error.statusCode(), error_handling::INVALID_ARGUMENT);
    EXPECT_EQ(error.description(), "RequestHandler: The mapper model " + plugins.path() +
                                       "bitcodePlugins/" + table + ".bc.model " + c.refusal);
  }
}

TEST_F(InitializationTest, WithoutBitcodesNoCodeTableIsMadeAndNoModelRead) {
  EngineSettings s = fullSettings();
  s.mapper = false;
  start(s);
  EXPECT_EQ(value("SELECT count(*) FROM sqlite_master WHERE name LIKE '%bitcodes' AND name != "
                  "'database_update_bitcodes'"),
            "0");
}

TEST_F(InitializationTest, AnOlderHistoryIsLoggedNewestFirstAndKept) {
  db().exec(
      "INSERT INTO tessiv_version_info (tessiv_version_major, tessiv_version_minor) VALUES "
      "(1, 5000), (1, 6000)");
  LogCapture log;
  start(settings());
  EXPECT_EQ(value("SELECT count(*) FROM tessiv_version_info"), "2");
  EXPECT_NE(log.text().find("Tessiv Version History: 1.6000 1.5000 \n"), std::string::npos);
}

TEST_F(InitializationTest, AMissingControlTableEndsTheStartBeforeAnythingIsWritten) {
  for (std::string const table : {"tessiv_version_info", "database_update_info"}) {
    freshDatabase();
    db().exec("DROP TABLE " + table);
    auto const error = thrown([&] { start(fullSettings()); });
    EXPECT_EQ(error.statusCode(), error_handling::DATABASE_TABLE_MISSING);
    EXPECT_EQ(error.description(),
              "RequestHandler: CheckTableExistenceOperation: " + table + " does not exist.");
    EXPECT_EQ(value("SELECT count(*) FROM plugins"), "0");
  }
}

TEST_F(InitializationTest, WithTheDatabaseDisabledOnlySegmentersAreNamed) {
  EngineSettings s = fullSettings();
  s.databaseEnabled = false;
  Handler& engine = start(s);
  engine.checkSegmenterType("CoreTestSegmenter");
  auto const error = thrown([&] { engine.checkFeatureTypes({"CoreTestExtractor"}); });
  EXPECT_EQ(error.description(), "RequestHandler: Unknown feature type: CoreTestExtractor");
  EXPECT_EQ(value("SELECT count(*) FROM plugins"), "0");
}

TEST_F(InitializationTest, UnitTestNamesSelectTheBuiltInDoublesAndNothingElse) {
  EngineSettings s = settings();
  s.featureTypes = {"CoreTestExtractor", "UnitTestExtractor", "UnitTestSomething"};
  s.automatedTaggers = {"UnitTestTagger"};
  Handler& engine = start(s);
  engine.checkFeatureTypes({"CoreTestExtractor", "UnitTestExtractor"});
  engine.checkTaggerTypes({"UnitTestTagger"});
  EXPECT_EQ(thrown([&] { engine.checkFeatureTypes({"UnitTestSomething"}); }).statusCode(),
            error_handling::INVALID_ARGUMENT);
  // The built-in extractor comes after the loaded ones.
  auto const infos = engine.getPluginInfos({});
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_EQ(infos[0].first, "UnitTestTagger");
  EXPECT_EQ(infos[1].first, "CoreTestExtractor");
  EXPECT_EQ(infos[2].first, "UnitTestExtractor");

  // Recommendation taggers are not filtered: such a name is a missing library.
  s.recommendationTaggers = {"UnitTestRecommender"};
  try {
    start(s);
    ADD_FAILURE() << "a recommendation tagger named UnitTest... was not looked for";
  } catch (qor::error_handling::AlgorithmsException const& e) {
    EXPECT_EQ(static_cast<unsigned>(e.statusCode()), 115u);
  }
}

TEST_F(InitializationTest, AnEmptyPluginPathMeansTheProgramsFolderForTheColourProfile) {
  // The colour profile was sought in the working directory, while plug-ins
  // came from the program's folder: a start from any other folder failed.
  struct WorkingFolder {
    std::filesystem::path previous = std::filesystem::current_path();
    explicit WorkingFolder(std::filesystem::path const& folder) {
      std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(previous); }
  } const elsewhere(folder.path());
  EngineSettings s = settings();
  s.pluginPath = "";
  EXPECT_NO_THROW(start(s));
}

TEST_F(InitializationTest, PluginInfosFollowTheLoadOrderWithEachMapperAfterItsExtractor) {
  plugins.writeModel(kCodeTable, "P1");
  Handler& engine = start(fullSettings());
  Handler::PluginInfoList const all = {{"CoreTestSegmenter", {1, 0}},
                                       {"CoreTestTagger", {3, 4}},
                                       {"CoreTestExtractor", {2, 1}},
                                       {"CoreTestMapper", {1, 2}}};
  EXPECT_EQ(engine.getPluginInfos({}), all);
  EXPECT_EQ(engine.getPluginInfos({"CoreTestExtractor", "CoreTestExtractor"}),
            (Handler::PluginInfoList{{"CoreTestExtractor", {2, 1}}, {"CoreTestMapper", {1, 2}}}));
  EXPECT_EQ(engine.getPluginInfos({"CoreTestMapper", "CoreTestRecommender"}),
            Handler::PluginInfoList{});
}

}  // namespace
}  // namespace qor::tessiv::testing

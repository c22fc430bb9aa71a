// The edition builders against the Lightroom plug-in edition's tables,
// written out by hand in data/lightroom-settings.txt; every other edition is
// that text with exactly the differences its description names.

#include "qor/tessiv/configuration/InitializeForQor.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "BuildPaths.hpp"
#include "SettingsText.hpp"
#include "qor/independent/Processors.hpp"
#include "qor/tessiv/configuration/InitializationParams.hpp"
#include "qor/tessiv/configuration/InitializeForQorCommon.hpp"

namespace qor::tessiv::api::initialization {
namespace {

using testing::SettingsText;

// The checked-in text, with the stream counts of this machine ({n} a network's
// of small instances, {s} one's of large instances), as lines that can be
// edited.
class Expected {
 public:
  // {n} becomes nParallelUnits, and {s} becomes the smaller of nParallelUnits and
  // largePassInstances(). If the file cannot be opened, lines_ stays empty and every comparison
  // fails.
  Expected() {
    std::ifstream file(std::string(QOR_TEST_DATA_DIR) + "/lightroom-settings.txt");
    for (std::string line; std::getline(file, line);) lines_.push_back(line);
    replace("{n}", std::to_string(nParallelUnits));
    replace("{s}", std::to_string(std::min(nParallelUnits, largePassInstances())));
  }
  // Replaces every occurrence of `from` in every line. The search resumes after the inserted text,
  // so a `to` that contains `from` is not replaced again. For example, "a" to "aa" on "a" gives
  // "aa" and stops.
  Expected& replace(std::string const& from, std::string const& to) {
    for (std::string& line : lines_) {
      for (std::size_t at = line.find(from); at != std::string::npos;
           at = line.find(from, at + to.size())) {
        line.replace(at, from.size(), to);
      }
    }
    return *this;
  }
  // The line of `name` becomes "name = value".
  Expected& set(std::string const& name, std::string const& value) {
    // Matches the first line starting with exactly "name = ", so "segmenters" does not match
    // "segmenters[0] = ...". A missing line is recorded as a failure and the text is left
    // unchanged.
    auto const line = std::find_if(lines_.begin(), lines_.end(), [&](std::string const& l) {
      return l.starts_with(name + " = ");
    });
    EXPECT_NE(line, lines_.end()) << name;
    if (line != lines_.end()) *line = name + " = " + value;
    return *this;
  }
  // Drops every line that starts with `prefix`.
  Expected& drop(std::string const& prefix) {
    // "segmenters[" as the prefix removes every indexed entry of that list at once.
    std::erase_if(lines_, [&](std::string const& l) { return l.starts_with(prefix); });
    return *this;
  }
  Expected& add(std::string const& line) {
    // Position does not matter, since text() sorts the lines.
    lines_.push_back(line);
    return *this;
  }
  Expected& dropPlugin(std::string const& plugin) {
    // The closing "]" and "|" in the prefixes keep a plug-in whose name merely starts with
    // `plugin` from being dropped along with it. Task keys are written as "plugin|task".
    return drop("pluginParameters[" + plugin + "]")
        .drop("neuralNetAssignments[" + plugin + "]")
        .drop("neuralNetTasks[" + plugin + "|");
  }
  // faceIdentifierEfficientNet in place of faceIdentifierResNet, with its own
  // files, input size and thresholds file.
  Expected& efficientNet() {
    // The network is renamed first, so the two set() calls after it find the lines under the new
    // name.
    return replace("faceIdentifierResNet", "faceIdentifierEfficientNet")
        .replace("face_identifier_zk_coreml", "face_identifier_coreml")
        .set("neuralNetParameter[faceIdentifierEfficientNet][IMAGE_WIDTH]", "260")
        .set("neuralNetParameter[faceIdentifierEfficientNet][IMAGE_HEIGHT]", "260")
        .replace("FaceIdentityExtractor/thresholds_zk.xml", "FaceIdentityExtractor/thresholds.xml");
  }

  std::string text() const {
    std::vector<std::string> sorted = lines_;
    // Sorting makes the result independent of the order in which lines were read or added.
    std::sort(sorted.begin(), sorted.end());
    std::string joined;
    for (std::string const& line : sorted) joined += line + "\n";
    return joined;
  }

 private:
  std::vector<std::string> lines_;
};

class EditionsTest : public ::testing::Test {
 protected:
  // Clearing the password variable before and after each test means builds read no password unless
  // a test sets one. A value set in one test does not reach later ones.
  void SetUp() override { unsetenv("TESSIV_DATABASE_PASSWORD"); }
  void TearDown() override { unsetenv("TESSIV_DATABASE_PASSWORD"); }

  static InitializationData optX() {
    InitializationData data;
    // The path is given without a trailing "/". The editions that join folder names directly onto
    // it then show this in the expected text.
    data.pluginPath = "/opt/x";
    return data;
  }
};

TEST_F(EditionsTest, LightroomPluginEditionHoldsItsTables) {
  // The Lightroom edition must match the checked-in text with no edits at all.
  EXPECT_EQ(SettingsText(_getApiInitializerForLightroomPlugin(optX())).text(), Expected().text());
}

TEST_F(EditionsTest, ArdenoDiffersByItsDataFolderFaceNetworkAndTwoLimits) {
  std::string const expected = Expected()
                                   // "/opt/x" ends without "/": names run into it.
                                   .replace("/opt/x/data/", "/opt/x")
                                   .efficientNet()
                                   .set("lazyResourceCreation", "true")
                                   .set("minimumPreviewDimensionRaw", "1024")
                                   .text();
  EXPECT_EQ(SettingsText(_getApiInitializerForArdeno(optX())).text(), expected);
}

TEST_F(EditionsTest, UnitTestEditionDiffersByItsListsLimitsAndNoReSorting) {
  Expected edited;
  // The unit-test edition's initialisation thread count follows the processors usable on this
  // machine.
  edited.replace("/opt/x/data/", "/opt/x")
      .set("nThreadsInitialization", std::to_string(independent::usableProcessors()))
      .set("minimumPreviewDimensionDng", "1024")
      .set("shallCreateThumbnails", "true")
      .drop("segmenters[")
      .drop("recommendationTaggers[")
      .drop("featureReSortAssignments[")
      .set("tagRetrievalReSortAssignment", "")
      .add("featureReSortAssignments = {}");
  // The indexes added below follow the order of these arrays, so the order of the lists is checked
  // along with their contents.
  char const* const segmenters[] = {"WholeImageSegmenter", "FourCellCenterSegmenter",
                                    "WideWindowSegmenter", "NineCellSegmenter",
                                    "DummySegmenter",      "FaceRegionSegmenter"};
  char const* const taggers[] = {"BlurLevelTagger", "FocusCheckTagger", "BrightnessTagger",
                                 "PortraitTagger", "SceneContentTagger"};
  for (int i = 0; i < 6; ++i)
    edited.add("segmenters[" + std::to_string(i) + "] = " + segmenters[i]);
  for (int i = 0; i < 5; ++i) {
    edited.add("recommendationTaggers[" + std::to_string(i) + "] = " + taggers[i]);
  }
  ::testing::internal::CaptureStdout();
  // Captures standard output so the build's report line can be checked exactly.
  ApiInitializer const settings = _getApiInitializerForUnitTest(optX());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "TessivAPI: InitializeForQOR: Using networks for inference engine CoreML\n");
  EXPECT_EQ(SettingsText(settings).text(), edited.text());

  // The line comes with every build.
  ::testing::internal::CaptureStdout();
  // Two more builds print two more lines, so the report is printed on every build, not only the
  // first.
  _getApiInitializerForUnitTest(optX());
  _getApiInitializerForUnitTest(optX());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "TessivAPI: InitializeForQOR: Using networks for inference engine CoreML\n"
            "TessivAPI: InitializeForQOR: Using networks for inference engine CoreML\n");
}

TEST_F(EditionsTest, VeltoLacksTheFocusBlurAndBrightnessTaggers) {
  Expected edited;
  edited.efficientNet()
      .set("minimumPreviewDimensionRaw", "1024")
      .set("minimumPreviewDimensionDng", "1024")
      .drop("recommendationTaggers[")
      .add("recommendationTaggers = {}")
      .dropPlugin("FocusCheckTagger")
      .dropPlugin("BlurLevelTagger")
      .dropPlugin("BrightnessTagger")
      .drop("neuralNetParameter[smallFaceFocusClassifier]");
  // Velto keeps the /opt/x/data/ folder, unlike Ardeno, so no path edit is needed.
  EXPECT_EQ(SettingsText(getApiInitializerForVelto(optX())).text(), edited.text());
}

TEST_F(EditionsTest, DataFolderIsPlainConcatenation) {
  struct Case {
    std::string pluginPath;
    std::string lightroomFolder;
    std::string ardenoFolder;
  };
  // The Lightroom folder is the plug-in path followed by "/data/", and the Ardeno folder is the
  // plug-in path exactly as given. For example, "./" gives ".//data/" and "./", and "" gives
  // "/data/" and "". No separators are merged or added.
  for (Case const& c :
       {Case{"./", ".//data/", "./"}, Case{"", "/data/", ""},
        Case{"/opt/x/", "/opt/x//data/", "/opt/x/"}, Case{"/opt/x", "/opt/x/data/", "/opt/x"}}) {
    InitializationData data;
    data.pluginPath = c.pluginPath;
    auto const thresholds = [](ApiInitializer const& s) {
      return s.featureThresholdsFileAssignments().at("ColorHistogramExtractor");
    };
    EXPECT_EQ(thresholds(_getApiInitializerForLightroomPlugin(data)),
              c.lightroomFolder + "ColorHistogramExtractor/thresholds.xml");
    EXPECT_EQ(thresholds(_getApiInitializerForArdeno(data)),
              c.ardenoFolder + "ColorHistogramExtractor/thresholds.xml");
    // The plug-in path itself is passed through exactly as given.
    EXPECT_EQ(_getApiInitializerForLightroomPlugin(data).pluginPath(), c.pluginPath);
  }
}

TEST_F(EditionsTest, InputFieldsPassThroughAndThePasswordComesFromTheEnvironment) {
  InitializationData data;
  data.databaseHostAddress = "db.local";
  data.databaseTcpPort = 6000;
  data.databaseName = "/var/db/backend.db";
  data.performAutomaticDatabaseUpdates = false;
  data.logFilename = "/var/log/engine";
  data.sharedLibrariesPath = "/usr/lib/x/";
  setenv("TESSIV_DATABASE_PASSWORD", "s3cret", 1);
  // The unit-test edition is not in this list. Each listed edition passes its input fields through
  // and reads the password from TESSIV_DATABASE_PASSWORD.
  for (auto const& build : {&_getApiInitializerForLightroomPlugin, &_getApiInitializerForArdeno,
                            &getApiInitializerForVelto}) {
    ApiInitializer const s = build(data);
    EXPECT_EQ(s.databaseHostAddress(), "db.local");
    EXPECT_EQ(s.databaseTcpPort(), 6000u);
    EXPECT_EQ(s.databaseName(), "/var/db/backend.db");
    EXPECT_FALSE(s.performAutomaticDatabaseUpdates());
    EXPECT_TRUE(s.databaseEnabled());
    EXPECT_EQ(s.logFilename(), "/var/log/engine");
    EXPECT_EQ(s.sharedLibrariesPath(), "/usr/lib/x/");
    EXPECT_EQ(s.databasePassword(), "s3cret");
  }
}

// Ardeno is built first and Lightroom second, both with "/a/".
TEST_F(EditionsTest, LaterBuildLeavesItsTablesInTheSharedParameters) {
  InitializationData data;
  data.pluginPath = "/a/";
  ApiInitializer const ardeno = _getApiInitializerForArdeno(data);
  ApiInitializer const lightroom = _getApiInitializerForLightroomPlugin(data);
  InitializationParams const& params = InitializationParams::getInstance();
  // The shared parameter holds the Lightroom data folder with thresholds.xml, while the Lightroom
  // record itself holds thresholds_zk.xml. The Ardeno record built earlier keeps its own value.
  EXPECT_EQ(params.faceIdentityExtractorThresholdsFile,
            "/a//data/FaceIdentityExtractor/thresholds.xml");
  EXPECT_EQ(ardeno.featureThresholdsFileAssignments().at("FaceIdentityExtractor"),
            "/a/FaceIdentityExtractor/thresholds.xml");
  EXPECT_EQ(lightroom.featureThresholdsFileAssignments().at("FaceIdentityExtractor"),
            "/a//data/FaceIdentityExtractor/thresholds_zk.xml");
}

// Two builds on two threads (two re-initialisations at once) shared the
// process-wide parameters unguarded, so one record could take up the other's
// paths.
TEST_F(EditionsTest, ConcurrentBuildsEachGetOnlyTheirOwnPaths) {
  std::atomic<int> foreign{0};
  // Each thread builds 150 records, alternating Lightroom and Ardeno, from its own plug-in path.
  // It counts every record whose text contains the other thread's path.
  auto const builds = [&](std::string const& own, std::string const& other) {
    InitializationData data;
    data.pluginPath = own;
    for (int i = 0; i < 150; ++i) {
      std::string const text = SettingsText(i % 2 == 0 ? _getApiInitializerForLightroomPlugin(data)
                                                       : _getApiInitializerForArdeno(data))
                                   .text();
      if (text.find(other) != std::string::npos) ++foreign;
    }
  };
  // Neither "/first/" nor "/second/" contains the other, so any match in a record's text must have
  // come from the other thread's build.
  std::thread first(builds, "/first/", "/second/");
  std::thread second(builds, "/second/", "/first/");
  first.join();
  second.join();
  EXPECT_EQ(foreign.load(), 0);
}

}  // namespace
}  // namespace qor::tessiv::api::initialization

// The configuration singleton: its states, its dump and its readers while it
// is initialised again and again on another thread.

#include "qor/tessiv/configuration/Configuration.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "BuildPaths.hpp"
#include "ConcurrentReaders.hpp"
#include "SettingsFields.hpp"
#include "qor/tessiv/configuration/ConfigurationInitializer.hpp"
#include "qor/testing/Files.hpp"

namespace qor::tessiv::utility {
namespace {

using api::ApiInitializer;
using testing::kInitialising;
using testing::SettingsFields;

// Installs a record with one call of a fresh ConfigurationInitializer, without wrapping the result
// in an Outcome. Every record installed in this file is one that transfers.
void install(ApiInitializer const& settings) {
  ConfigurationInitializer<ApiInitializer>()(settings);
}

TEST(ConfigurationDeathTest, InstanceBeforeCreateIsADeadReference) {
  // With the threadsafe style, the child process is a new run of the test binary, not a fork of
  // this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child process runs only this test, so nothing has created the
  // configuration there.
  EXPECT_EXIT(
      {
        try {
          // Reached before any create() in the child. Exit code 0 means instance() threw exactly
          // the dead-reference text, 2 means some other runtime_error text, and 1 means it
          // returned.
          Configuration::instance();
        } catch (std::runtime_error const& e) {
          std::exit(std::string(e.what()) ==
                            "Dead reference access to Configuration detected.\nConfiguration is "
                            "not initialized properly by a ConfigurationInitializer or "
                            "Configuration has already been destroyed"
                        ? 0
                        : 2);
        }
        std::exit(1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ConfigurationTest, CreateReturnsOneInstanceAndResetKeepsTheFixedNames) {
  // Repeated create() calls and instance() must all return this one object.
  Configuration& first = Configuration::create();
  EXPECT_EQ(&Configuration::create(), &first);
  EXPECT_EQ(&Configuration::instance(), &first);
  EXPECT_STREQ(Configuration::PREFIX_CUSTOM_ANNOTATION, "__custom|");

  // reset() puts the existing instance into the initialising state, so each read throws the
  // kInitialising error.
  first.reset();
  try {
    first.customTagger();
    ADD_FAILURE() << "a read after reset returned";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), kInitialising);
  }
  std::ostringstream partial;
  // The dump writes its first label before the first value read throws. The partial text
  // "serverTcpPort: " therefore stays in the stream.
  EXPECT_THROW(partial << first, std::runtime_error);
  EXPECT_EQ(partial.str(), "serverTcpPort: ");

  // Installs "/db/0" and then "/db/1" on the same instance. The later record's values replace the
  // earlier ones.
  for (int i = 0; i < 2; ++i) install(testing::minimalSettings("/db/" + std::to_string(i)));
  EXPECT_EQ(first.databaseName(), "/db/1");
  // The fixed plug-in names are read back after reset() and the two installs.
  EXPECT_EQ(first.customTagger(), "CustomTagger");
  EXPECT_EQ(first.customPersonTagger(), "CustomPersonTagger");
  EXPECT_EQ(first.fullSizeTagger(), "FullSizeTagger");
  EXPECT_EQ(first.faceRegionSegmenter(), "FaceRegionSegmenter");
  // The minimal record leaves the HTTP port empty.
  EXPECT_EQ(first.serverHttpPort(), "");
}

// A small record built on the minimal one: one feature, one mapper, two networks and two tasks.
// The dump in the next test stays short enough to check in as small-dump.txt, so any change here
// that alters the dump must be matched in that file.
ApiInitializer smallSettings() {
  SettingsFields f(testing::minimalSettings("/db/backend.db"));
  f.databasePassword = "s3cret";
  f.segmenters = {"WholeImageSegmenter", "FaceRegionSegmenter"};
  f.featureTypes = {"ColorHistogramExtractor"};
  f.distanceMeasures = {"sqEuclideanDistance"};
  f.distanceMeasuresAssignments = {{"ColorHistogramExtractor", "sqEuclideanDistance"}};
  f.tagRetrievalReSortAssignment = "ColorHistogramExtractor";
  f.featureReSortAssignments = {{"ColorHistogramExtractor", "ColorHistogramExtractor"}};
  f.bitcodeMapperTypes = {"LevelHashMapper"};
  f.bitcodeDistanceMeasures = {"matchHashes"};
  // Mapper, code measure, C = 128 and Q = 4; C and Q lie inside the accepted range [1...1024].
  f.bitcodeMapperAssignments = {
      {"ColorHistogramExtractor", {"LevelHashMapper", "matchHashes", 128, 4}}};
  f.automatedTaggers = {"AppealTagger"};
  f.featureTaggerAssignments = {{"ColorHistogramExtractor", {"AppealTagger"}}};
  f.pluginParameters = {
      {"FaceRegionSegmenter", {{"LANDMARK_DETECTOR", "landmarks.dat"}}},
      {"AppealTagger",
       {{"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"}, {"LABELS", "labels.xml"}}}};
  f.neuralNetParameter = {{"faceDetector",
                           {{"INFERENCE_ENGINE", "core-ml"},
                            {"MODEL_FILE", "."},
                            {"NUM_THREADS", "1"},
                            {"NUM_STREAMS", "2"},
                            {"IMAGE_WIDTH", "320"},
                            {"IMAGE_HEIGHT", "320"}}},
                          {"aestheticsClassifier",
                           {{"INFERENCE_ENGINE", "core-ml"},
                            {"MODEL_FILE", "."},
                            {"NUM_THREADS", "1"},
                            {"NUM_STREAMS", "1"},
                            {"BATCH_SIZE", "4"}}}};
  // Each element with tasks below has a network assignment. The initializer refuses a task whose
  // element has none, or whose network is not assigned to that element.
  f.neuralNetAssignments = {{"FaceRegionSegmenter", {"faceDetector"}},
                            {"AppealTagger", {"aestheticsClassifier"}}};
  f.neuralNetTasks = {{{"FaceRegionSegmenter", "FACE_DETECTION"}, "faceDetector"},
                      {{"AppealTagger", "AESTHETICS_CLASSIFIER"}, "aestheticsClassifier"}};
  f.sharedLibrariesPath = "libs";
  f.logFilename = "tessiv";
  return f.record();
}

TEST(ConfigurationTest, DumpOfASmallConfigurationIsExact) {
  install(smallSettings());
  std::ostringstream dump;
  dump << Configuration::instance();
  // An exact comparison: any change to field order, labels or value formatting in the dump means
  // updating small-dump.txt.
  EXPECT_EQ(dump.str(), qor::testing::readFile(std::string(QOR_TEST_DATA_DIR) + "/small-dump.txt"));
}

// The transfer wrote the live settings while readers outside the API lock
// (tasks, the session collector) read them, also through references taken
// before a re-initialisation: a reader could see a half-emptied or
// half-filled list.
TEST(ConfigurationTest, ReadersDuringRepeatedTransfersSeeTheErrorOrOneWholeRecord) {
  // Records a and b differ in both list length and database name. A read that mixes one record's
  // list with the other's name, or takes part of each list, then matches neither whole.
  SettingsFields a(testing::minimalSettings("/db/a"));
  a.segmenters = {"A1", "A2", "A3", "A4", "A5", "A6"};
  SettingsFields b(testing::minimalSettings("/db/b"));
  b.segmenters = {"B1", "B2"};
  // Built once, before the reader threads start. The transfer lambdas capture the array by
  // reference, and it outlives the call.
  ApiInitializer const records[] = {a.record(), b.record()};
  testing::expectReadersSeeWholeConfigurations(
      {[&] { install(records[0]); }, [&] { install(records[1]); }},
      {{a.segmenters, "/db/a"}, {b.segmenters, "/db/b"}});
}

}  // namespace
}  // namespace qor::tessiv::utility

// The settings transfer of a whole edition record on a tree of empty files,
// and every check of it, one changed field at a time.

#include "qor/tessiv/configuration/ConfigurationInitializer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "SettingsFields.hpp"
#include "TransferOutcome.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::tessiv::utility {
namespace {

using api::ApiInitializer;
using testing::expectRefusingReads;
using testing::namedFiles;
using testing::Outcome;
using testing::SettingsFields;

// Runs one transfer of `settings` through a fresh ConfigurationInitializer and wraps the result in
// an Outcome via testing::outcomeOf. A success compares equal to Outcome{}. A refusal carries a
// code and its text: 100 for each check listed in kMutations, and 1 for a missing model file.
Outcome transfer(ApiInitializer const& settings) {
  return testing::outcomeOf([&] { ConfigurationInitializer<ApiInitializer>()(settings); });
}

// folder_ is declared before settings_, so the temporary folder exists by the time SetUp builds
// the record from its path. Each test gets its own folder and its own record.
class ConfigurationInitializerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the Lightroom record at this test's temporary folder, with backend.db inside it as
    // the database name. The tests below reach the record's model, label and thresholds files
    // through folder_.
    settings_ =
        testing::lightroomRecordOnEmptyFiles(folder_.path().string(), folder_.file("backend.db"));
  }

  qor::testing::TempFolder folder_;
  // The minimal record only fills the member until SetUp overwrites it. Every test body therefore
  // starts from the Lightroom record on the empty-file tree.
  ApiInitializer settings_ = testing::minimalSettingsForFields();
};

TEST_F(ConfigurationInitializerTest, LightroomRecordTransfersOnATreeOfEmptyFiles) {
  // Counts the files the record names before judging the transfer. If this count is off, the
  // outcome below is about a different set of files than the tree was built for.
  EXPECT_EQ(namedFiles(settings_).size(), 19u) << "15 models, the label file, 3 thresholds files";
  // ASSERT rather than EXPECT: a refused transfer leaves nothing to read, so every read below
  // would fail for the same reason.
  ASSERT_EQ(transfer(settings_), Outcome{});
  Configuration const& c = Configuration::instance();
  EXPECT_EQ(c.minimumImageDimension(), 224u);
  EXPECT_TRUE(c.bitcodesEnabled());
  EXPECT_EQ(c.databaseTcpPort(), "5432");
  EXPECT_EQ(c.sessionCleanupInterval(), std::chrono::seconds(180));
  // The transfer appends a trailing "/" to the plug-in path. TransferredValuesAreCompletedAsStated
  // shows the same completion for the shared-libraries path.
  EXPECT_EQ(c.pluginPath(), folder_.path().string() + "/");
  EXPECT_EQ(c.sharedLibrariesPath(), "./shared-libs/");
  // There are 16 networks against the 15 model files counted above. faceDetector is checked below
  // to have an empty definition file.
  EXPECT_EQ(c.neuralNetParameter().size(), 16u);
  EXPECT_EQ(c.neuralNetParameter().at("faceDetector").getResizeMethod(),
            algorithms::misc::ResizeMethod::FILL);
  EXPECT_EQ(c.neuralNetParameter().at("faceDetector").getDefinitionFile(), "");
  EXPECT_EQ(c.neuralNetParameter().at("faceClassifier").getLabelFile(),
            folder_.file("data/PortraitTagger/labels.xml"));
  EXPECT_EQ(c.inferenceEngine(), neural_net_interface::InferenceEngine::CORE_ML);
  // The thresholds file assignments come through unchanged, entry for entry, from the record.
  EXPECT_EQ(c.featureThresholdsFileAssignments(), settings_.featureThresholdsFileAssignments());
  EXPECT_EQ(c.customTagger(), "CustomTagger");
}

TEST_F(ConfigurationInitializerTest, WithoutModelsTheFirstNetworkIsNamedWithItsPath) {
  std::filesystem::path const model =
      folder_.path() / "data/AppealTagger/aesthetics_classifier_coreml.mlmodel";
  // Only this one model file is removed. The refusal has code 1, unlike the validation codes of
  // 100, and names the network together with the full path that was looked up.
  std::filesystem::remove(model);
  EXPECT_EQ(transfer(settings_), (Outcome{1,
                                          "ConfigurationInitializer - Model file for neural_net "
                                          "'aestheticsClassifier' does not exist: '" +
                                              model.string() + "'"}));
  // Run after every refused transfer, here and in EachCheckAnswersItsCodeAndText, so a refusal is
  // checked for what it leaves readable.
  expectRefusingReads();
  // A later transfer of a different record succeeds, so one refusal does not block
  // re-initialisation. The empty database name shows the minimal record's values replaced the
  // Lightroom ones.
  ASSERT_EQ(transfer(testing::minimalSettingsForFields()), Outcome{});
  EXPECT_EQ(Configuration::instance().databaseName(), "");
}

// One named change to the editable fields, with the outcome it must give. An empty Outcome means
// the changed record must still transfer.
struct Mutation {
  char const* name;
  std::function<void(SettingsFields&)> change;
  Outcome expected;
};

// Each case starts from a fresh copy of the Lightroom fields, so changes never add up and each
// refusal pins a single check. Boundary pairs fix the ranges: ports 79 and 65536 pass while 78 and
// 65537 are refused, and C and Q pass at 1 and 1024 but not at 0 or 1025.
std::vector<Mutation> const kMutations = {
    // Accepted edge values.
    {"port 79", [](auto& f) { f.databaseTcpPort = 79; }, {}},
    {"port 65536", [](auto& f) { f.databaseTcpPort = 65536; }, {}},
    {"empty user and password", [](auto& f) { f.databaseUsername = f.databasePassword = ""; }, {}},
    {"no plug-in parameters", [](auto& f) { f.pluginParameters.clear(); }, {}},
    {"no re-sorting",
     [](auto& f) {
       // Clearing both re-sort settings together is accepted, so neither setting requires the
       // other to be present.
       f.tagRetrievalReSortAssignment.clear();
       f.featureReSortAssignments.clear();
     },
     {}},
    {"C and Q at their bounds",
     [](auto& f) {
       // Tuple order is mapper type, code distance measure, C, then Q, as the std::get cases below
       // show. Here C is 1 and Q is 1024, the two ends of the accepted range [1...1024].
       f.bitcodeMapperAssignments["SceneEmbeddingExtractor"] = {"LevelHashMapperNormalized",
                                                                "matchHashes", 1, 1024};
     },
     {}},
    {"no bitcodes, odd mapper names unread",
     [](auto& f) {
       // With no assignments left, the bitcode checks below do not reject anything.
       f.bitcodeMapperAssignments.clear();
       // "not a name" passes because no mapper is assigned. Compare the "mapper type" case, where
       // "a b" is refused while assignments remain, and "unassigned mapper", where a spare type is
       // refused.
       f.bitcodeMapperTypes = {"not a name"};
     },
     {}},
    {"empty plug-in path", [](auto& f) { f.pluginPath = ""; }, {}},
    {"log name with a blank", [](auto& f) { f.logFilename = "/var/lo#g/tessiv log"; }, {}},
    {"log name ending in /", [](auto& f) { f.logFilename = "/var/log/"; }, {}},
    {"empty list entry", [](auto& f) { f.segmenters.push_back(""); }, {}},
    // Step 2.
    {"port 78",
     [](auto& f) { f.databaseTcpPort = 78; },
     {100, "ApiInitializer contains invalid database tcp port [79-65536]."}},
    {"port 65537",
     [](auto& f) { f.databaseTcpPort = 65537; },
     {100, "ApiInitializer contains invalid database tcp port [79-65536]."}},
    {"user with underscore",
     [](auto& f) { f.databaseUsername = "tessiv_user"; },
     {100, "ApiInitializer contains invalid database username [A-Za-z0-9]."}},
    {"password with hyphen",
     [](auto& f) { f.databasePassword = "pass-word"; },
     {100, "ApiInitializer contains invalid database password [A-Za-z0-9]."}},
    // Step 4.
    {"segmenter",
     [](auto& f) { f.segmenters.push_back("Bad Name"); },
     {100, "ApiInitializer contains invalid segmenter [A-Za-z0-9]: Bad Name"}},
    {"feature type",
     [](auto& f) { f.featureTypes.push_back("a.b"); },
     {100, "ApiInitializer contains invalid feature types [A-Za-z0-9]: a.b"}},
    {"text encoder",
     [](auto& f) { f.textEncoderTypes.push_back("a-b"); },
     {100, "ApiInitializer contains invalid textencoder types [A-Za-z0-9]: a-b"}},
    {"automated tagger",
     [](auto& f) { f.automatedTaggers.push_back("a/b"); },
     {100, "ApiInitializer contains invalid automated tagger [A-Za-z0-9]: a/b"}},
    {"recommendation tagger",
     [](auto& f) { f.recommendationTaggers.push_back("ä"); },
     {100, "ApiInitializer contains invalid recommendation tagger [A-Za-z0-9]: ä"}},
    // Step 5.
    {"parameters of a hash mapper",
     [](auto& f) { f.pluginParameters["LevelHashMapper"]["X"] = "1"; },
     {100, "Configuration contains plugin parameter with unknown plugin:LevelHashMapper"}},
    {"empty parameter name",
     [](auto& f) { f.pluginParameters["AppealTagger"][""] = "1"; },
     {100, "Configuration contains plugin parameter with empty parameter name:AppealTagger"}},
    {"empty parameter value",
     [](auto& f) { f.pluginParameters["AppealTagger"]["LABELS"] = ""; },
     {100, "Configuration contains plugin parameter with empty parameter value:AppealTagger"}},
    // Steps 6 and 7.
    {"distance measure",
     [](auto& f) { f.distanceMeasures.push_back("l2 distance"); },
     {100, "ApiInitializer contains invalid distance measure [A-Za-z0-9]."}},
    {"undeclared measure before undeclared feature",
     [](auto& f) { f.distanceMeasuresAssignments["Foo"] = "l1"; },
     {100,
      "ApiInitializer contains invalid distance measure assignments. Its not allowed to add an "
      "undefined distance measure."}},
    {"feature without measure",
     [](auto& f) { f.distanceMeasuresAssignments.erase("ExternalFaceExtractor"); },
     {100,
      "ApiInitializer contains invalid distance measure assignments. Make sure there is an "
      "assignment for every single feature extractor."}},
    {"measure for undeclared feature",
     [](auto& f) { f.distanceMeasuresAssignments["Foo"] = "cosineDistance"; },
     {100,
      "ApiInitializer contains invalid distance measure assignments. Its not allowed to add an "
      "assignment for an undefined feature type."}},
    // Step 8.
    {"encoder for undeclared feature",
     [](auto& f) { f.extractorTextEncoderAssignments["Foo"] = "PromptEncoder"; },
     {100,
      "ApiInitializer contains invalid extractor textencoder assignments. Its not allowed to add "
      "an assignment for an undefined feature type."}},
    {"undeclared encoder",
     [](auto& f) { f.extractorTextEncoderAssignments["SceneEmbeddingExtractor"] = "Other"; },
     {100,
      "ApiInitializer contains invalid extractor textencoder assignments. Its not allowed to add "
      "an undefined textencoder."}},
    // Step 9.
    {"thresholds of undeclared feature",
     [](auto& f) { f.featureThresholdsFileAssignments["Foo"] = "/"; },
     {100,
      "ApiInitializer contains invalid feature thresholds file assignment. Given feature type Foo "
      "is unknown."}},
    {"missing thresholds file",
     [](auto& f) { f.featureThresholdsFileAssignments["ExternalFaceExtractor"] = "/no/such.xml"; },
     {100,
      "ApiInitializer contains invalid feature thresholds file assignment. Given thresholds file "
      "not found: \"/no/such.xml\""}},
    // Steps 10 and 11.
    {"tag re-sort",
     [](auto& f) { f.tagRetrievalReSortAssignment = "Foo"; },
     {100,
      "ApiInitializer contains invalid tag retrieval re-sort assignment. Given feature type Foo is "
      "unknown."}},
    {"re-sort key",
     [](auto& f) { f.featureReSortAssignments["Foo"] = "ColorHistogramExtractor"; },
     {100,
      "ApiInitializer contains invalid feature re-sort assignment. Given feature type Foo is "
      "unknown."}},
    {"re-sort value",
     [](auto& f) { f.featureReSortAssignments["ColorHistogramExtractor"] = "Foo"; },
     {100,
      "ApiInitializer contains invalid feature re-sort assignment. Given re-sort feature type Foo "
      "is unknown."}},
    // Step 13.
    {"mapper type",
     [](auto& f) { f.bitcodeMapperTypes.push_back("a b"); },
     {100, "ApiInitializer contains invalid bitcode mapper type [A-Za-z0-9]."}},
    {"code measure",
     [](auto& f) { f.bitcodeDistanceMeasures.push_back("a b"); },
     {100, "ApiInitializer contains invalid bitcode distance measure [A-Za-z0-9]."}},
    {"undeclared mapper",
     [](auto& f) { std::get<0>(f.bitcodeMapperAssignments["ColorHistogramExtractor"]) = "Other"; },
     {100,
      "ApiInitializer contains invalid bitcode distance measure assignments. Its not allowed to "
      "add an undefined bitcode mapper type."}},
    {"undeclared code measure",
     [](auto& f) {
       // "hamming" is absent from bitcodeDistanceMeasures. The assignment is refused even though
       // its mapper, C and Q are all valid.
       std::get<1>(f.bitcodeMapperAssignments["ColorHistogramExtractor"]) = "hamming";
     },
     {100,
      "ApiInitializer contains invalid bitcode distance measure assignments. Its not allowed to "
      "add an undefined bitcode distance measure."}},
    {"C 0",
     [](auto& f) { std::get<2>(f.bitcodeMapperAssignments["ColorHistogramExtractor"]) = 0; },
     {100, "ApiInitializer contains invalid C parameter [1...1024]."}},
    {"C 1025",
     [](auto& f) { std::get<2>(f.bitcodeMapperAssignments["ColorHistogramExtractor"]) = 1025; },
     {100, "ApiInitializer contains invalid C parameter [1...1024]."}},
    {"Q 0",
     [](auto& f) { std::get<3>(f.bitcodeMapperAssignments["ColorHistogramExtractor"]) = 0; },
     {100, "ApiInitializer contains invalid Q parameter [1...1024]."}},
    {"Q 1025",
     [](auto& f) { std::get<3>(f.bitcodeMapperAssignments["ColorHistogramExtractor"]) = 1025; },
     {100, "ApiInitializer contains invalid Q parameter [1...1024]."}},
    {"mapper for undeclared feature",
     [](auto& f) {
       // Mapper, measure, C = 8 and Q = 4 are all acceptable, so only the undeclared feature "Foo"
       // can cause this refusal.
       f.bitcodeMapperAssignments["Foo"] = {"LevelHashMapper", "matchHashes", 8, 4};
     },
     {100,
      "ApiInitializer contains invalid bitcode distance measure assignments. Tried to assign "
      "mapper to undefined feature type."}},
    {"unassigned mapper",
     [](auto& f) { f.bitcodeMapperTypes.push_back("Spare"); },
     {100, "Configuration contains bitcode mapper type Spare that has not been assigned"}},
    // Steps 14 and 15.
    {"taggers of undeclared feature",
     [](auto& f) { f.featureTaggerAssignments["Foo"] = {}; },
     {100,
      "ApiInitializer contains an invalid feature tagger assignment. Its not allowed to add an "
      "undefined feature type."}},
    {"undeclared automated tagger",
     [](auto& f) { f.featureTaggerAssignments["ColorHistogramExtractor"] = {"FocusCheckTagger"}; },
     {100,
      "ApiInitializer contains an invalid feature tagger assignment. Its not allowed to add an "
      "undefined automated tagger type."}},
    {"features of undeclared tagger",
     [](auto& f) { f.taggerFeatureAssignments["FocusCheckTagger"] = {}; },
     {100,
      "ApiInitializer contains an invalid tagger feature assignment. Its not allowed to add an "
      "undefined automated tagger type."}},
    {"undeclared feature of a tagger",
     [](auto& f) { f.taggerFeatureAssignments["PortraitTagger"].insert("Foo"); },
     {100,
      "ApiInitializer contains an invalid tagger feature assignment. Its not allowed to add an "
      "undefined feature type."}},
    {"two-way feature",
     [](auto& f) {
       // The expected text names the feature in the conflict. The "two-way tagger" case below
       // names the tagger instead, and both texts end in a newline.
       f.taggerFeatureAssignments["PortraitTagger"].insert("SceneEmbeddingExtractor");
     },
     {100,
      "Configuration 'tagger feature assignment': two way assignment for "
      "feature:SceneEmbeddingExtractor\n"}},
    {"two-way tagger",
     [](auto& f) { f.taggerFeatureAssignments["AppealTagger"] = {"ColorHistogramExtractor"}; },
     {100,
      "Configuration 'tagger feature assignment': two way assignment for tagger:AppealTagger\n"}},
    // Step 16.
    {"engine 0",
     [](auto& f) { f.inferenceEngine = static_cast<api::InferenceEngine>(0); },
     {100, "Configuration contains unknown inference engine"}},
    {"engine 4",
     [](auto& f) { f.inferenceEngine = static_cast<api::InferenceEngine>(4); },
     {100, "Configuration contains unknown inference engine"}},
    // Step 17 (the network step's own cases are in NeuralNetSettingsTest).
    {"networks of a hash mapper",
     [](auto& f) { f.neuralNetAssignments["LevelHashMapper"] = {"faceDetector"}; },
     {100,
      "ApiInitializer contains an invalid neural net assignment for 'LevelHashMapper'.Its not "
      "allowed to add an undefined tagger/feature type."}},
    {"undefined network",
     [](auto& f) { f.neuralNetAssignments["AppealTagger"].insert("other"); },
     {100,
      "ApiInitializer contains an invalid neural net assignment for 'AppealTagger' and neural net "
      "'other'. It's not allowed to add an undefined neural net name."}},
    {"task of an undefined network",
     [](auto& f) {
       // Tasks are keyed by the pair of element and task name. "other" is not a defined network,
       // so the task is refused before any assignment is looked at.
       f.neuralNetTasks[{"AppealTagger", "X"}] = "other";
     },
     {100, "Configuration contains neural net task with unknown neural net:other"}},
    {"task of a plug-in without networks",
     [](auto& f) {
       // faceDetector is a defined network, but BrightnessTagger has no network assignment, so the
       // refusal names the element instead of the network.
       f.neuralNetTasks[{"BrightnessTagger", "X"}] = "faceDetector";
     },
     {100,
      "Configuration contains neural net task for element BrightnessTagger that has no neural net "
      "assignment"}},
    {"task of an unassigned network",
     [](auto& f) {
       // faceDetector is defined but not assigned to AppealTagger. The text is the same as for an
       // undefined network, so the text alone cannot tell these two cases apart.
       f.neuralNetTasks[{"AppealTagger", "X"}] = "faceDetector";
     },
     {100, "Configuration contains neural net task with unknown neural net:faceDetector"}},
    // Steps 18 and 20.
    {"missing plug-in path",
     [](auto& f) { f.pluginPath = "/no/such/folder"; },
     {100, "ApiInitializer contains invalid plugin path."}},
    {"log name with #",
     [](auto& f) { f.logFilename = "/var/log/tess#iv"; },
     {100, "ApiInitializer contains invalid logfile name [A-Za-z0-9.-_:/~&\\]."}},
};

// Runs every case in kMutations in order on the one process-wide configuration. Accepted cases
// leave their values installed, and refused ones leave reads refused until the next transfer.
TEST_F(ConfigurationInitializerTest, EachCheckAnswersItsCodeAndText) {
  for (Mutation const& mutation : kMutations) {
    // Tags any failure below with the case name, since all cases share one test.
    SCOPED_TRACE(mutation.name);
    // A new copy for each case keeps every other field valid, so the expected text pins exactly
    // the check the change breaks.
    SettingsFields fields(settings_);
    mutation.change(fields);
    // record() rebuilds an ApiInitializer from the edited fields.
    Outcome const outcome = transfer(fields.record());
    EXPECT_EQ(outcome, mutation.expected);
    // Only refused cases are checked for refused reads. Accepted ones leave a readable
    // configuration.
    if (outcome.code != 0) expectRefusingReads();
  }
  // After the last case, the unchanged record must still transfer and its database name must be
  // what readers see. This shows no case left behind state that blocks or alters a later transfer.
  ASSERT_EQ(transfer(settings_), Outcome{});
  EXPECT_EQ(Configuration::instance().databaseName(), settings_.databaseName());
}

// Checks what the transfer adds to or derives from the values it is given, as opposed to what it
// refuses.
TEST_F(ConfigurationInitializerTest, TransferredValuesAreCompletedAsStated) {
  SettingsFields fields(settings_);
  // The folder exists, which the "missing plug-in path" check requires. Its path has no trailing
  // "/".
  fields.pluginPath = folder_.path().string();
  // A relative path without a trailing "/" comes back as "libs/".
  fields.sharedLibrariesPath = "libs";
  // The upper end of the accepted port range is given as a number and read back as the string
  // "65536".
  fields.databaseTcpPort = 65536;
  // WholeImageSegmenter is already listed, so the list grows by one. Duplicates are neither
  // refused nor merged.
  fields.segmenters.push_back("WholeImageSegmenter");
  // Clearing only the assignments turns bitcodes off and also empties the mapper types, which the
  // fields still hold.
  fields.bitcodeMapperAssignments.clear();
  ASSERT_EQ(transfer(fields.record()), Outcome{});
  Configuration const& c = Configuration::instance();
  EXPECT_EQ(c.pluginPath(), folder_.path().string() + "/");
  EXPECT_EQ(c.sharedLibrariesPath(), "libs/");
  EXPECT_EQ(c.databaseTcpPort(), "65536");
  EXPECT_EQ(c.segmenters().size(), 6u) << "a name given twice is held twice";
  EXPECT_FALSE(c.bitcodesEnabled());
  EXPECT_TRUE(c.bitcodeMapperTypes().empty());
  EXPECT_TRUE(c.bitcodeMapperAssignments().empty());
}

}  // namespace
}  // namespace qor::tessiv::utility

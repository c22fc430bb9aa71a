// The XML configuration file: the sample against the Lightroom plug-in
// edition's record, the schema's rules, every check across sections with its
// text (one change at a time to a small valid file), the values as read, and
// readers while XML and record transfers alternate.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.hpp"
#include "ConcurrentReaders.hpp"
#include "SettingsFields.hpp"
#include "TransferOutcome.hpp"
#include "qor/tessiv/configuration/ConfigurationInitializer.hpp"
#include "qor/testing/Fifo.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::tessiv::utility {
namespace {

using api::ApiInitializer;
using testing::expectRefusingReads;
using testing::Outcome;
using testing::SettingsFields;

// The placeholder that the small file, the check texts and the edits use for the temporary folder.
// write and resolved turn it into that folder's path before a file is read or a text is compared.
constexpr char kToken[] = "@DATA_FOLDER@";

// Replaces every occurrence of from, left to right. The next search starts just past the inserted
// text, so a replacement that itself contains from is not searched again. For example,
// "a@DATA_FOLDER@b" with "/tmp/x" becomes "a/tmp/xb", and the search resumes at b.
void replaceAll(std::string& text, std::string const& from, std::string const& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The configuration in force, as its stream output shows it. Tests take it before and after a
// transfer and compare the two strings, so a change to any field that the output shows counts as a
// difference.
std::string dump() {
  std::ostringstream text;
  text << Configuration::instance();
  return text.str();
}

// One change to a document: `from` must stand in it exactly once.
struct Edit {
  // Text that must occur exactly once in the document at the moment this edit is applied.
  std::string from;
  std::string to;
};

// Applies the edits in order, each to the result of those before it, and replaces the first
// occurrence of from. A from that is missing records a failure and is skipped. A from found twice
// records a failure, but its first occurrence is still replaced.
std::string edited(std::string document, std::vector<Edit> const& edits) {
  for (Edit const& edit : edits) {
    std::size_t const at = document.find(edit.from);
    EXPECT_NE(at, std::string::npos) << edit.from;
    if (at == std::string::npos) continue;
    // Searching again from at + 1 also finds a second occurrence that overlaps the first.
    EXPECT_EQ(document.find(edit.from, at + 1), std::string::npos) << "twice: " << edit.from;
    document.replace(at, edit.from.size(), edit.to);
  }
  return document;
}

// The smallest valid file: one segmenter, every list empty, no networks.
constexpr char kMinimal[] = R"(<?xml version="1.0"?>
<config xmlns="urn:qor:tessiv:configuration">
  <server><tcp_port>79</tcp_port><session_cleanup_interval>0</session_cleanup_interval></server>
  <database><root_directory></root_directory><enabling_flag>0</enabling_flag><automatic_update_flag>1</automatic_update_flag></database>
  <minimum_image_dimension>+0001</minimum_image_dimension>
  <minimum_preview_dimension_raw>2</minimum_preview_dimension_raw>
  <minimum_preview_dimension_dng>3</minimum_preview_dimension_dng>
  <create_thumbnails>true</create_thumbnails>
  <segmenters><segmenter>WholeImageSegmenter</segmenter></segmenters>
  <features/><distance_measures/><distance_measure_assignments/>
  <feature_thresholds_file_assignments/><tag_retrieval_re_sort_assignment/>
  <feature_re_sort_assignments/>
  <bitcode_mapper><mapper>LevelHashMapper</mapper></bitcode_mapper>
  <bitcode_distance_measures/><bitcode_mapper_assignments/>
  <tagging/><feature_tagger_assignments/><tagger_feature_assignments/>
  <plugin_parameters/>
  <inference_engine>onnxruntime</inference_engine>
  <neural_nets/><neural_net_assignments/>
  <plugin_path> /opt/p </plugin_path>
  <shared_libraries_path>   </shared_libraries_path>
  <log_file> /var/log/tessiv </log_file>
</config>
)";

// Each test gets a fresh temporary folder that serves as the data folder. files_ numbers the
// written documents, and the schema test relies on that counter to predict the file name in the
// error text.
class XmlConfigurationReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Empty files for the small file to point to, so that checks of their existence pass. kChecks
    // points edits at other names, such as none.xml and none.model, to make those checks fail.
    for (char const* name : {"colors.xml", "scene.xml", "detector.model", "appeal.model"}) {
      std::ofstream{folder_.file(name)};
    }
    // The valid file that every readSmall edits. It keeps the token unreplaced, so each write
    // resolves it again.
    small_ = qor::testing::readExistingFile(std::string(QOR_TEST_DATA_DIR) + "/small-config.xml");
  }

  // `document` with the data folder in place of its token, in a file of its own.
  std::string write(std::string document) {
    // The token is resolved here rather than in edited, so edits and expected texts can both be
    // written against the token.
    replaceAll(document, kToken, folder_.path().string());
    // files_ is read and then incremented: the first write names config-0.xml and the next
    // config-1.xml, so no document overwrites an earlier one.
    std::string const path = folder_.file("config-" + std::to_string(files_++) + ".xml");
    qor::testing::writeFile(path, document);
    return path;
  }

  Outcome read(std::string const& document) {
    std::string const path = write(document);
    // A fresh initializer reads the path. outcomeOf turns whatever it throws into a code and a
    // text, and gives code 0 with empty text when nothing is thrown.
    return testing::outcomeOf([&] { ConfigurationInitializer<std::string>()(path); });
  }
  // With no edits, this reads the small file as it stands, which tests use to put a known valid
  // configuration in force.
  Outcome readSmall(std::vector<Edit> const& edits = {}) { return read(edited(small_, edits)); }

  // `text` with the data folder in place of its token.
  std::string resolved(std::string text) const {
    // Used on expected texts, because the reader reports paths with the folder already resolved.
    replaceAll(text, kToken, folder_.path().string());
    return text;
  }

  qor::testing::TempFolder folder_;
  std::string small_;
  // The number of documents written so far, which is also the number the next one gets.
  int files_ = 0;
};

// The sample holds the Lightroom plug-in edition's settings: what it cannot
// say (the text encoder and what belongs to it) and what the edition leaves
// to its caller (server, database server) are the only lines that differ.
TEST_F(XmlConfigurationReaderTest, SampleMatchesTheLightroomRecordOnATreeOfEmptyFiles) {
  // The folder serves as the plug-in path given to the edition, and with /data appended it is the
  // data folder that the sample names. The record's empty files are made there.
  std::string const plugins = folder_.path().string();
  SettingsFields record(testing::lightroomRecordOnEmptyFiles(plugins, "backend.db"));
  record.databasePassword = "";
  ASSERT_EQ(
      testing::outcomeOf([&] { ConfigurationInitializer<ApiInitializer>()(record.record()); }),
      Outcome{});
  // The record's dump, taken before the sample replaces the configuration. The expected dump below
  // is derived from this text.
  std::string const recordDump = dump();

  std::string sample = qor::testing::readExistingFile(std::string(QOR_SAMPLES_DIR) + "/config.xml");
  // The plug-in token is replaced first. The data-folder token then becomes the plug-in path
  // followed by /data, which is where lightroomRecordOnEmptyFiles made the files.
  replaceAll(sample, "@PLUGIN_PATH@", plugins);
  replaceAll(sample, "@DATA_FOLDER@", plugins + "/data");
  ASSERT_EQ(read(sample), Outcome{});
  EXPECT_EQ(Configuration::instance().inferenceEngine(),
            neural_net_interface::InferenceEngine::CORE_ML);

  // Each line of the record's dump in turn, and what the sample's dump has
  // in its place (nothing for std::nullopt).
  struct LineEdit {
    std::string from;
    std::optional<std::string> to;
  };
  // The full path that the record's plug-in parameters give for the encoder's vocabulary, needed
  // to match that dump line exactly.
  std::string const vocabulary = plugins + "/data/PromptEncoder/bpe_simple_vocab_16e6.txt.gz";
  // Listed in the order the lines appear in the record's dump, because the search below only moves
  // forward. An entry out of order is reported as not in the dump.
  std::vector<LineEdit> const differences = {
      {"serverTcpPort: ", "serverTcpPort: 8080"},
      {"databaseHostAddress: localhost", "databaseHostAddress: "},
      {"databaseTcpPort: 5432", "databaseTcpPort: "},
      {"databaseUsername: tessivuser", "databaseUsername: "},
      {"PromptEncoder", ""},                           // textEncoderTypes
      {"SceneEmbeddingExtractor: PromptEncoder", ""},  // extractorTextEncoderAssignments
      {"  \"PromptEncoder\": {", std::nullopt},        // pluginParameters
      {"    \"VOCAB\": \"" + vocabulary + "\"", std::nullopt},
      {"  },", std::nullopt},
      {"PromptEncoder: {promptEncoder}", std::nullopt},  // neuralNetAssignments
  };
  std::vector<std::string> lines;
  std::istringstream recordLines(recordDump);
  for (std::string line; std::getline(recordLines, line);) lines.push_back(line);
  // at never moves back. A replaced line advances at past itself, while an erased line leaves at
  // on the line that followed it. So after the "PromptEncoder": { line is erased, the search for
  // the VOCAB entry starts at the next line.
  std::size_t at = 0;
  for (LineEdit const& edit : differences) {
    while (at < lines.size() && lines[at] != edit.from) ++at;
    // Stops the test when a from is absent, instead of editing past the end of the lines.
    ASSERT_LT(at, lines.size()) << "not in the record's dump: " << edit.from;
    if (edit.to) {
      lines[at++] = *edit.to;
    } else {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  std::string expected;
  // getline dropped the newlines, so each line gets one back, the last included. The comparison
  // therefore expects dump() to end with a newline.
  for (std::string const& line : lines) expected += line + "\n";
  EXPECT_EQ(dump(), expected);
}

TEST_F(XmlConfigurationReaderTest, SchemaRulesDecideBeforeTheConfigurationIsTouched) {
  // The text for a file that does not validate. The @ stands for the file's number and is filled
  // in per row from files_.
  std::string const notValid = "ConfigurationInitializer: File " + folder_.path().string() +
                               "/config-@.xml does not validate.\n";
  // The database section's server form, which takes the place of the lone database_name element.
  // The address rows below vary its IPv4 element.
  std::string const form2 =
      "<host_address><ipv4_address>127.0.0.1</ipv4_address></host_address><tcp_port>5432</"
      "tcp_port><database_name>backend.db</database_name><username>tessivuser</"
      "username><password>s3cret</password>";
  struct Row {
    char const* name;
    std::vector<Edit> edits;
    bool valid;
  };
  // The file with `element`'s value `from` changed to `to`.
  auto const value = [](std::string const& element, std::string const& from,
                        std::string const& to) {
    auto const tagged = [&](std::string const& v) {
      return "<" + element + ">" + v + "</" + element + ">";
    };
    return std::vector<Edit>{{tagged(from), tagged(to)}};
  };
  auto const database = [](std::string const& form) {
    return std::vector<Edit>{{"<database_name>backend.db</database_name>", form}};
  };
  // Puts address in place of the IPv4 element inside the server form, then puts the form where the
  // database name stood.
  auto const address = [&](char const* address) {
    std::string form = form2;
    replaceAll(form, "<ipv4_address>127.0.0.1</ipv4_address>", address);
    return database(form);
  };
  // Each pair of port rows brackets one end of the accepted range: 79 and 65536 pass, 78 and 65537
  // do not. parameter_c is bracketed the same way by 1 and 1024 against 0 and 1025.
  std::vector<Row> const rows = {
      {"port 79", value("tcp_port", "8080", "79"), true},
      {"port 65536", value("tcp_port", "8080", "65536"), true},
      {"port 78", value("tcp_port", "8080", "78"), false},
      {"port 65537", value("tcp_port", "8080", "65537"), false},
      {"database name alone", {}, true},
      {"database server", address("<ipv4_address>127.0.0.1</ipv4_address>"), true},
      {"database server by IPv6", address("<ipv6_address>fe80:0:0:0:0:0:0:Ab1</ipv6_address>"),
       true},
      {"database server localhost", address("<ipv6_address>localhost</ipv6_address>"), true},
      {"IPv4 with a leading zero", address("<ipv4_address>127.0.0.01</ipv4_address>"), false},
      {"IPv4 above 255", address("<ipv4_address>256.0.0.1</ipv4_address>"), false},
      {"IPv6 abbreviated", address("<ipv6_address>fe80::1</ipv6_address>"), false},
      {"database folder", database("<root_directory>/var/db</root_directory>"), true},
      {"database name then user",
       database("<database_name>backend.db</database_name><username>tessivuser</username>"), false},
      {"database name with a slash", value("database_name", "backend.db", "a/b.db"), false},
      {"taggers alternating from a recommendation tagger",
       {{"<tagging>", "<tagging><recommendation_tagger>BlurLevelTagger</recommendation_tagger>"}},
       true},
      {"C 1", value("parameter_c", "128", "1"), true},
      {"C 1024", value("parameter_c", "128", "1024"), true},
      {"C 0", value("parameter_c", "128", "0"), false},
      {"C 1025", value("parameter_c", "128", "1025"), false},
      {"unknown engine",
       {{"<inference_engine>core-ml</inference_engine>\n  <neural_nets>",
         "<inference_engine>cuda</inference_engine>\n  <neural_nets>"}},
       false},
      {"parameter without name", {{"<parameter name=\"LABELS\">", "<parameter>"}}, false},
      {"element outside the namespace",
       {{"<create_thumbnails>", "<create_thumbnails xmlns=\"\">"}},
       false},
      {"document outside the namespace", {{" xmlns=\"urn:qor:tessiv:configuration\"", ""}}, false},
      {"unknown element", {{"<create_thumbnails>", "<thumbnails/><create_thumbnails>"}}, false},
      // Regression: the schema let these two through and the network reader
      // then refused them as unknown elements.
      {"network with an SVM file",
       {{"<num_streams>1</num_streams>", "<num_streams>1</num_streams><svm_file>svm</svm_file>"}},
       false},
      {"network with an SVM range file",
       {{"<num_streams>1</num_streams>",
         "<num_streams>1</num_streams><svm_minmax_file>minmax</svm_minmax_file>"}},
       false},
  };
  // Puts the small file in force, so every row's before dump is a known valid configuration. It
  // also leaves files_ at the number the first row's file will get.
  ASSERT_EQ(readSmall(), Outcome{});
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    std::string expected = notValid;
    // readSmall has not run yet, so files_ is the number its write is about to use. After the
    // baseline read files_ is 1, and the first row's file is config-1.xml.
    replaceAll(expected, "@", std::to_string(files_));
    std::string const before = dump();
    // Code 100 shows that the refusal came as the engine's exception, since any other exception
    // reports code 1.
    EXPECT_EQ(readSmall(row.edits), row.valid ? Outcome{} : (Outcome{100, expected}));
    // An invalid file leaves the configuration in force answering as before.
    if (!row.valid) {
      // Only invalid rows are compared with before, because a valid row replaces the configuration
      // and may change the dump.
      EXPECT_EQ(dump(), before);
    }
  }
}

TEST_F(XmlConfigurationReaderTest, AFileThatCannotBeReadLeavesTheConfigurationAsItWas) {
  // A valid file goes in force first, and the last line expects its server port 8080 to remain.
  ASSERT_EQ(readSmall(), Outcome{});
  std::string const missing = folder_.file("missing.xml");
  EXPECT_EQ(testing::outcomeOf([&] { ConfigurationInitializer<std::string>()(missing); }),
            (Outcome{100, "ConfigurationInitializer: Unable to open file " + missing + ".\n"}));
  // Content that is not well-formed XML gets the same text as a missing file.
  std::string const notXml = write("<config>");
  EXPECT_EQ(testing::outcomeOf([&] { ConfigurationInitializer<std::string>()(notXml); }),
            (Outcome{100, "ConfigurationInitializer: Unable to open file " + notXml + ".\n"}));
  // A FIFO under the name waited for a writer for ever.
  std::string const fifoPath = folder_.file("fifo.xml");
  qor::testing::Fifo const fifo(fifoPath);
  // The read runs inside finishesWithin with a five-second limit, and the test expects it to
  // finish. A read that waits on the FIFO for a writer therefore shows as a failure instead of
  // stopping the test.
  EXPECT_TRUE(fifo.finishesWithin(std::chrono::seconds(5), [&] {
    EXPECT_EQ(testing::outcomeOf([&] { ConfigurationInitializer<std::string>()(fifoPath); }),
              (Outcome{100, "ConfigurationInitializer: Unable to open file " + fifoPath + ".\n"}));
  }));
  // None of the three failed reads changed the configuration in force.
  EXPECT_EQ(Configuration::instance().serverTcpPort(), "8080");
}

// One row of kChecks: edits to the small file and the outcome they should give. The expected text
// may hold the data-folder token.
struct Check {
  char const* name;
  std::vector<Edit> edits;
  // Code 100 where the engine's exception is expected, and 1 where another exception is, with its
  // what() as the text.
  Outcome expected;
};

// clang-format off
std::vector<Check> const kChecks = {
    // Distance measures.
    {"distance: unknown feature",
     {{"<feature>ColorHistogramExtractor</feature><distance_measure>", "<feature>Foo</feature><distance_measure>"}},
     {100, "Configuration 'distance assignment': no specified feature module: Foo\n"}},
    {"distance: unknown measure",
     {{"<distance_measure>sqEuclideanDistance</distance_measure></assignment>", "<distance_measure>l1</distance_measure></assignment>"}},
     {100, "Configuration 'distance assignment': no specified distance module: l1\n"}},
    {"distance: feature twice",
     {{"<feature>ColorHistogramExtractor</feature><distance_measure>", "<feature>SceneEmbeddingExtractor</feature><distance_measure>"}},
     {100, "Configuration 'distance assignment': assigned feature type a second time:SceneEmbeddingExtractor\n"}},
    {"distance: second feature unassigned",
     {{"<assignment><feature>ColorHistogramExtractor</feature><distance_measure>sqEuclideanDistance</distance_measure></assignment>", ""}},
     {100, "Configuration 'distance assignment': missing distance assignment\n"}},
    // Thresholds files.
    {"thresholds: unknown feature",
     {{"<feature>ColorHistogramExtractor</feature><file>", "<feature>Foo</feature><file>"}},
     {100, "Configuration contains invalid feature thresholds file assignment. Given feature Foo is unknown."}},
    {"thresholds: missing file",
     {{"@DATA_FOLDER@/colors.xml", "@DATA_FOLDER@/none.xml"}},
     {100, "Configuration contains invalid feature thresholds file assignment. Given thresholds file does not exist: \"@DATA_FOLDER@/none.xml\""}},
    // Re-sorting.
    {"tag re-sort: unknown feature",
     {{"    <re_sort_feature>ColorHistogramExtractor", "    <re_sort_feature>Foo"}},
     {100, "Configuration contains invalid tag retrieval re-sort assignment. Given re-sort feature Foo is unknown."}},
    {"feature re-sort: unknown feature",
     {{"<feature>SceneEmbeddingExtractor</feature><re_sort_feature>", "<feature>Foo</feature><re_sort_feature>"}},
     {100, "Configuration contains invalid tag retrieval re-sort assignment. Given feature Foo is unknown."}},
    {"feature re-sort: unknown re-sort feature",
     {{"<re_sort_feature>ColorHistogramExtractor</re_sort_feature></assignment>", "<re_sort_feature>Foo</re_sort_feature></assignment>"}},
     {100, "Configuration contains invalid tag retrieval re-sort assignment. Given re-sort feature Foo is unknown."}},
    // Bitcodes.
    {"bitcode: unknown feature",
     {{"<feature>ColorHistogramExtractor</feature><mapper>", "<feature>Foo</feature><mapper>"}},
     {100, "Configuration 'bitcode mapper assignment': no specified feature module: Foo\n"}},
    {"bitcode: unknown mapper",
     {{"<mapper>LevelHashMapper</mapper><bitcode_distance_measure>", "<mapper>Other</mapper><bitcode_distance_measure>"}},
     {100, "Configuration 'bitcode mapper assignment': no specified bitcode mapper: Other\n"}},
    {"bitcode: unknown distance function",
     {{"<bitcode_distance_measure>matchHashes</bitcode_distance_measure><parameter_c>", "<bitcode_distance_measure>hamming</bitcode_distance_measure><parameter_c>"}},
     {100, "Configuration 'bitcode mapper assignment': no specified distance function: hamming\n"}},
    {"bitcode: feature twice",
     {{"</bitcode_mapper_assignments>", "<assignment><feature>ColorHistogramExtractor</feature><mapper>LevelHashMapper</mapper><bitcode_distance_measure>matchHashes</bitcode_distance_measure><parameter_c>8</parameter_c><parameter_q>8</parameter_q></assignment></bitcode_mapper_assignments>"}},
     {100, "Configuration 'bitcode mapper assignment': assigned feature type a second time:ColorHistogramExtractor\n"}},
    // Taggers, both directions.
    {"feature tagger: unknown feature",
     {{"<feature>SceneEmbeddingExtractor</feature><automated_tagger>", "<feature>Foo</feature><automated_tagger>"}},
     {100, "Configuration 'feature tagger assignment': no specified feature module: Foo\n"}},
    {"feature tagger: a recommendation tagger",
     {{"<automated_tagger>AppealTagger</automated_tagger></assignment>", "<automated_tagger>FocusCheckTagger</automated_tagger></assignment>"}},
     {100, "Configuration 'feature tagger assignment': no specified automated tagger: FocusCheckTagger\n"}},
    {"tagger feature: unknown tagger",
     {{"<automated_tagger>PortraitTagger</automated_tagger><feature>", "<automated_tagger>Foo</automated_tagger><feature>"}},
     {100, "Configuration 'tagger feature assignment': no specified automated tagger: Foo\n"}},
    {"tagger feature: unknown feature",
     {{"<feature>ColorHistogramExtractor</feature></assignment>\n  </tagger_feature_assignments>", "<feature>Foo</feature></assignment>\n  </tagger_feature_assignments>"}},
     {100, "Configuration 'tagger feature assignment': no specified feature module: Foo\n"}},
    {"tagger feature: feature with taggers",
     {{"<feature>ColorHistogramExtractor</feature></assignment>\n  </tagger_feature_assignments>", "<feature>SceneEmbeddingExtractor</feature></assignment>\n  </tagger_feature_assignments>"}},
     {100, "Configuration 'tagger feature assignment': two way assignment for feature:SceneEmbeddingExtractor\n"}},
    {"tagger feature: tagger fed by a feature",
     {{"<automated_tagger>PortraitTagger</automated_tagger><feature>", "<automated_tagger>AppealTagger</automated_tagger><feature>"}},
     {100, "Configuration 'tagger feature assignment': two way assignment for tagger:AppealTagger\n"}},
    // Plug-in parameters.
    {"parameters: unknown plug-in",
     {{"<plugin>AppealTagger</plugin>", "<plugin>LevelHashMapper</plugin>"}},
     {100, "Configuration contains plugin parameter with unknown plugin:LevelHashMapper"}},
    {"parameters: name repeated across two elements",
     {{"</plugin_parameters>", "<plugin_parameter><plugin>AppealTagger</plugin><parameter name=\"LABELS\">other.xml</parameter></plugin_parameter></plugin_parameters>"}},
     {100, "Configuration contains plugin parameter with duplicates for:AppealTagger"}},
    // Networks.
    {"network assignment: unknown plug-in",
     {{"<tagger>AppealTagger</tagger>", "<tagger>BlurLevelTagger</tagger>"}},
     {100, "Configuration 'neural net assignment': no specified tagger, feature extractor or segmenter: BlurLevelTagger"}},
    {"network assignment: unknown network",
     {{">aestheticsClassifier</neural_net_name></assignment>", ">other</neural_net_name></assignment>"}},
     {100, "Configuration 'neural net assignment': no specified neural net: other"}},
    {"network assignment: task twice",
     {{">faceDetector</neural_net_name></assignment>", ">faceDetector</neural_net_name><neural_net_name task=\"FACE_DETECTION\">aestheticsClassifier</neural_net_name></assignment>"}},
     {100, "Configuration 'neural net assignment': Combination of neural net and task assigned twice to the same module: FaceRegionSegmenter"}},
    {"network definition: missing model file (the parser's text)",
     {{"@DATA_FOLDER@/appeal.model", "@DATA_FOLDER@/none.model"}},
     {1, "NeuralNetworkConfigurationParser - Model file does not exist: '@DATA_FOLDER@/none.model'"}},
    // Paths.
    {"plugin_path empty", {{"<plugin_path>@DATA_FOLDER@</plugin_path>", "<plugin_path></plugin_path>"}},
     {100, "Configuration element 'plugin_path' missing"}},
    {"shared_libraries_path empty", {{"<shared_libraries_path>libs</shared_libraries_path>", "<shared_libraries_path/>"}},
     {100, "Configuration element 'shared_libraries_path' missing"}},
    {"log_file empty", {{"<log_file>tessiv</log_file>", "<log_file></log_file>"}},
     {100, "Configuration element 'log_file' missing"}},
    // Numbers beyond 32 bits, which the schema lets through.
    {"minimum_image_dimension 4294967296",
     {{"<minimum_image_dimension>224</minimum_image_dimension>", "<minimum_image_dimension>4294967296</minimum_image_dimension>"}},
     {1, "strtou"}},
    {"session_cleanup_interval of 21 digits",
     {{"<session_cleanup_interval>180</session_cleanup_interval>", "<session_cleanup_interval>000000000000000000001999999999999999999999</session_cleanup_interval>"}},
     {1, "strtou"}},
};
// clang-format on

TEST_F(XmlConfigurationReaderTest, EachCheckAcrossSectionsAnswersItsText) {
  // Each check starts again from the small file, so the edits of one check do not carry over to
  // the next.
  for (Check const& check : kChecks) {
    SCOPED_TRACE(check.name);
    EXPECT_EQ(readSmall(check.edits),
              (Outcome{check.expected.code, resolved(check.expected.text)}));
    // Unlike the schema and open failures, a failed check leaves the configuration initialising,
    // so every read is refused.
    expectRefusingReads();
  }
  // A clean read afterwards makes the configuration answer again, with the small file's database
  // name.
  ASSERT_EQ(readSmall(), Outcome{});
  EXPECT_EQ(Configuration::instance().databaseName(), "backend.db");
}

// A file without the optional inference_engine had its neural_nets taken
// for the engine name, and every later section read one element off.
TEST_F(XmlConfigurationReaderTest, AFileWithoutInferenceEngineIsRefused) {
  // Removing the element together with the newline before neural_nets leaves the rest of the file
  // as it was.
  EXPECT_EQ(readSmall({{"<inference_engine>core-ml</inference_engine>\n  <neural_nets>",
                        "<neural_nets>"}}),
            (Outcome{100, "Configuration element 'inference_engine' missing"}));
  // This refusal also leaves the configuration refusing reads.
  expectRefusingReads();
}

// A value was the text of the element's first child: an empty element (valid
// for the URI types) had none and was dereferenced, and a comment before the
// text was read as the value.
TEST_F(XmlConfigurationReaderTest, AValueIsTheElementsTextWithoutComments) {
  // An empty file element yields an empty path, which the existence check then reports as "".
  EXPECT_EQ(readSmall({{"<file>@DATA_FOLDER@/colors.xml</file>", "<file/>"}}),
            (Outcome{100,
                     "Configuration contains invalid feature thresholds file assignment. Given "
                     "thresholds file does not exist: \"\""}));
  // kMinimal's root_directory is empty, and reading it gives an empty root directory instead of an
  // error.
  ASSERT_EQ(read(kMinimal), Outcome{});
  EXPECT_EQ(Configuration::instance().databaseRootDirectory(), "");
  // Text split by comments is joined: "tes" and "siv" give "tessiv", and the comment before 224 is
  // passed over.
  ASSERT_EQ(
      readSmall({{"<log_file>tessiv</log_file>", "<log_file><!-- a -->tes<!-- b -->siv</log_file>"},
                 {"<minimum_image_dimension>224", "<minimum_image_dimension><!-- px -->224"}}),
      Outcome{});
  EXPECT_EQ(Configuration::instance().logFilename(), "tessiv");
  EXPECT_EQ(Configuration::instance().minimumImageDimension(), 224u);
}

// Comments before every element (optional ones included) and at the start of
// every element's content, values included.
TEST_F(XmlConfigurationReaderTest, CommentsAnywhereChangeNothing) {
  // The server form with its own address, which gives the comment pass below nested elements in
  // the database section.
  std::string const form2 =
      "<host_address><ipv4_address>10.0.0.1</ipv4_address></host_address><tcp_port>5432</"
      "tcp_port><database_name>backend.db</database_name><username>u</username><password>p</"
      "password>";
  std::string const plain = edited(small_, {{"<database_name>backend.db</database_name>", form2}});
  ASSERT_EQ(read(plain), Outcome{});
  std::string const expected = dump();

  // Everything before the config element is dropped and the declaration is rebuilt in front, so
  // the regex runs only on the elements.
  std::string const body = plain.substr(plain.find("<config"));
  // Every opening or empty-element tag, attributes included, gets a comment before and after it.
  // Closing tags start with a slash and do not match, so <features/> becomes <!-- c
  // --><features/><!-- c --> while </features> is left alone.
  std::string const commented =
      "<?xml version=\"1.0\"?>\n" +
      std::regex_replace(body, std::regex("<([a-z_]+)([^>]*)>"), "<!-- c --><$1$2><!-- c -->");
  // Shows that the rewrite reached the nested address: host_address's trailing comment, then
  // ipv4_address's leading comment, then one at the start of its value.
  ASSERT_NE(commented.find("<host_address><!-- c --><!-- c --><ipv4_address><!-- c -->10.0.0.1"),
            std::string::npos);
  ASSERT_EQ(read(commented), Outcome{});
  // The same dump as the plain file, so the comments changed no value.
  EXPECT_EQ(dump(), expected);
}

TEST_F(XmlConfigurationReaderTest, ValuesAreReadAsStated) {
  // What the file leaves out keeps the value it had.
  SettingsFields earlier(testing::minimalSettings("/db/earlier"));
  earlier.reSortLimit = 7;
  earlier.reSortMoveLimit = 8;
  earlier.lazyResourceCreation = true;
  earlier.nThreadsInitialization = 3;
  earlier.textEncoderTypes = {"PromptEncoder"};
  ASSERT_EQ(
      testing::outcomeOf([&] { ConfigurationInitializer<ApiInitializer>()(earlier.record()); }),
      Outcome{});
  ASSERT_EQ(read(kMinimal), Outcome{});
  Configuration const& c = Configuration::instance();
  // kMinimal keeps the record's re-sort limits, lazy creation and thread count, but clears the
  // text encoder types and their assignments.
  EXPECT_EQ(c.reSortLimit(), 7u);
  EXPECT_EQ(c.reSortMoveLimit(), 8u);
  EXPECT_TRUE(c.lazyResourceCreation());
  EXPECT_EQ(c.nThreadsInitialization(), 3u);
  EXPECT_TRUE(c.textEncoderTypes().empty());
  EXPECT_TRUE(c.extractorTextEncoderAssignments().empty());
  // kMinimal gives root_directory in place of database_name, so the earlier database name does not
  // survive.
  EXPECT_EQ(c.databaseName(), "") << "a database folder names no database";
  // The minimal file's values.
  EXPECT_EQ(c.pluginPath(), "/opt/p/");
  EXPECT_EQ(c.sharedLibrariesPath(), "/");
  EXPECT_EQ(c.logFilename(), "/var/log/tessiv");
  EXPECT_FALSE(c.databaseEnabled());
  EXPECT_TRUE(c.performAutomaticDatabaseUpdates());
  EXPECT_TRUE(c.shallCreateThumbnails());
  // "+0001" is read as 1.
  EXPECT_EQ(c.minimumImageDimension(), 1u);
  EXPECT_EQ(c.sessionCleanupInterval(), std::chrono::seconds(0));
  EXPECT_EQ(c.inferenceEngine(), neural_net_interface::InferenceEngine::ONNX_RUNTIME);
  EXPECT_FALSE(c.bitcodesEnabled()) << "a mapper is named, but no feature type assigned";
  EXPECT_EQ(c.bitcodeMapperTypes(), Configuration::Names{"LevelHashMapper"});
  EXPECT_TRUE(c.featureTypes().empty());
  EXPECT_TRUE(c.automatedTaggers().empty());
  EXPECT_TRUE(c.recommendationTaggers().empty());

  struct Flag {
    char const* text;
    bool value;
  };
  // Both digit and word forms are accepted, and surrounding spaces are trimmed. Each case rewrites
  // the small file's true value.
  for (Flag const flag : {Flag{"1", true}, Flag{"true", true}, Flag{" true ", true},
                          Flag{"0", false}, Flag{"false", false}}) {
    SCOPED_TRACE(flag.text);
    ASSERT_EQ(readSmall({{"<enabling_flag>true</enabling_flag>",
                          std::string("<enabling_flag>") + flag.text + "</enabling_flag>"}}),
              Outcome{});
    EXPECT_EQ(c.databaseEnabled(), flag.value);
  }

  // A plug-in path that already ends in a slash gets no second one. A second plugin_parameter
  // element for AppealTagger, with the new name X, merges with its LABELS; only a repeated name
  // counts as a duplicate.
  ASSERT_EQ(
      readSmall(
          {{"<plugin_path>@DATA_FOLDER@</plugin_path>", "<plugin_path>/opt/p/</plugin_path>"},
           {"</plugin_parameters>",
            "<plugin_parameter><plugin>AppealTagger</plugin><parameter name=\"X\">1</parameter>"
            "</plugin_parameter></plugin_parameters>"}}),
      Outcome{});
  EXPECT_EQ(c.pluginPath(), "/opt/p/");
  // The small file's "libs" gains the trailing slash.
  EXPECT_EQ(c.sharedLibrariesPath(), "libs/");
  EXPECT_EQ(c.pluginParameters().at("AppealTagger"),
            (Configuration::PluginParameters::mapped_type{{"LABELS", "labels.xml"}, {"X", "1"}}));
  EXPECT_EQ(c.automatedTaggers(), (Configuration::Names{"AppealTagger", "PortraitTagger"}));
  EXPECT_EQ(c.recommendationTaggers(), Configuration::Names{"FocusCheckTagger"});
  EXPECT_TRUE(c.bitcodesEnabled());
  // Network tasks are keyed by module and task name together.
  EXPECT_EQ(c.neuralNetTasks().at({"FaceRegionSegmenter", "FACE_DETECTION"}), "faceDetector");
  EXPECT_EQ(c.featureThresholdsFileAssignments().at("ColorHistogramExtractor"),
            resolved("@DATA_FOLDER@/colors.xml"));
  EXPECT_EQ(c.serverHttpPort(), "");
}

// The transfer wrote the live settings without the lock while other threads
// read them: a reader could see part of one configuration and part of
// another.
TEST_F(XmlConfigurationReaderTest, ReadersDuringAlternatingTransfersSeeTheErrorOrOneWhole) {
  // The file is written once, before any thread starts, so both transfers repeat from fixed
  // inputs.
  std::string const path = write(small_);
  SettingsFields record(testing::minimalSettings("/db/record"));
  // Six segmenters make the record's list unlike the small file's two, so a reader that mixed the
  // two configurations would see a list matching neither expected pair.
  record.segmenters = {"A1", "A2", "A3", "A4", "A5", "A6"};
  ApiInitializer const settings = record.record();
  // The first function reads the XML file and the second transfers the record. Each expected pair
  // gives the segmenters and database name of one of them: backend.db from the small file, and
  // /db/record from minimalSettings.
  testing::expectReadersSeeWholeConfigurations(
      {[&] { ConfigurationInitializer<std::string>()(path); },
       [&] { ConfigurationInitializer<ApiInitializer>()(settings); }},
      {{{"WholeImageSegmenter", "FaceRegionSegmenter"}, "backend.db"},
       {record.segmenters, "/db/record"}});
}

}  // namespace
}  // namespace qor::tessiv::utility

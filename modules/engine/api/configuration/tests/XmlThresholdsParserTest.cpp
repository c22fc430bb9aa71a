// Thresholds files: validation against the compiled-in schema, reading into
// FeatureThresholds, and the files the build puts beside the server.

#include "qor/tessiv/configuration/XmlThresholdsParser.hpp"

#include <gtest/gtest.h>

#include <boost/property_tree/exceptions.hpp>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BuildPaths.hpp"
#include "qor/independent/ClassicNumbers.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"
#include "qor/testing/Fifo.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::tessiv::utility {
namespace {

using error_handling::StatusCodes;
using error_handling::TessivException;
using Engine = neural_net_interface::InferenceEngine;
using Limits = FeatureThresholds::DistanceLimits;

// Root opening tag with the thresholds namespace; tests wrap bodies in it because a root without
// this namespace fails schema validation, as a case in RefusalsNameTheFile shows.
constexpr char kOpen[] = "<thresholds xmlns=\"urn:qor:tessiv:thresholds\">";
constexpr char kClose[] = "</thresholds>";

// Builds one element with three distance_limit children in the order loose, default, restrictive.
// For example, limits("retrieval_distance_limits", "", 0.75, 0.5, 0.25) yields that element with
// no attributes, holding the three values as formatted by fixedText.
std::string limits(char const* element, std::string const& attributes, double loose,
                   double standard, double restrictive) {
  return "<" + std::string(element) + attributes + "><distance_limit level=\"loose\">" +
         independent::fixedText(loose) + "</distance_limit><distance_limit level=\"default\">" +
         independent::fixedText(standard) +
         "</distance_limit><distance_limit level=\"restrictive\">" +
         independent::fixedText(restrictive) + "</distance_limit></" + element + ">";
}

// Each test gets its own TempFolder, so the files it writes do not outlive the test or collide
// with other tests.
class XmlThresholdsParserTest : public ::testing::Test {
 protected:
  std::string file(std::string const& content) {
    // count_ gives every file a fresh name (thresholds0.xml, thresholds1.xml, …), so several files
    // in one test never overwrite each other.
    std::string const path = folder_.file("thresholds" + std::to_string(count_++) + ".xml");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before anyone parses it. Binary mode writes the content byte for byte, with no newline
    // translation.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  FeatureThresholds parse(std::string const& body) {
    return parser_.parse(file(kOpen + body + kClose));
  }
  // Returns the what() text of any std::exception from parsing, or "(parsed)" when nothing was
  // thrown, so an expected refusal that did not happen shows up as a plain string mismatch.
  std::string failure(std::string const& content) {
    try {
      parser_.parse(file(content));
    } catch (std::exception const& e) {
      return e.what();
    }
    return "(parsed)";
  }

  qor::testing::TempFolder folder_;
  XmlThresholdsParser const parser_;
  int count_ = 0;
};

// An element with neither inference-engine nor bitcodes answers all three engines for bitcodes
// false only. The bitcodes query and the other element kinds have no entry and throw.
TEST_F(XmlThresholdsParserTest, OneElementWithoutAttributesAnswersEveryEngineWithoutBitcodes) {
  FeatureThresholds const t = parse(limits("retrieval_distance_limits", "", 0.75, 0.5, 0.25));
  Limits const expected{{DistanceLimitLevel::LOOSE, 0.75f},
                        {DistanceLimitLevel::DEFAULT, 0.5f},
                        {DistanceLimitLevel::RESTRICTIVE, 0.25f}};
  for (Engine engine : {Engine::INTEL, Engine::CORE_ML, Engine::ONNX_RUNTIME}) {
    EXPECT_EQ(t.getRetrievalDistanceLimits(engine, false), expected);
  }
  // Renders a query's TessivException as "<status> <description>", or "answered" when the query
  // returns.
  auto const code = [](auto&& query) {
    try {
      query();
    } catch (TessivException const& e) {
      return std::to_string(e.statusCode()) + " " + e.description();
    }
    return std::string("answered");
  };
  // Distance-limit queries that take a bitcodes flag report status 100, while the engine-only
  // queries below report status 2.
  EXPECT_EQ(code([&] { t.getRetrievalDistanceLimits(Engine::CORE_ML, true); }),
            "100 FeatureThresholds::getRetrievalDistanceLimits: no entry for specified parameters");
  EXPECT_EQ(code([&] { t.getTextRetrievalDistanceLimits(Engine::CORE_ML, false); }),
            "100 FeatureThresholds::getTextRetrievalDistanceLimits: no entry for specified "
            "parameters");
  EXPECT_EQ(code([&] { t.getRetrievalReSortThreshold(Engine::CORE_ML); }),
            "2 FeatureThresholds::getRetrievalReSortThreshold: no entry for specified inference "
            "engine");
  EXPECT_EQ(code([&] { t.getClusteringDistanceLimits(Engine::CORE_ML); }),
            "2 FeatureThresholds::getClusteringDistanceLimits: no entry for specified inference "
            "engine");
}

TEST_F(XmlThresholdsParserTest, EarlierElementsWin) {
  // For each query the first matching element in document order wins. CORE_ML takes the core-ml
  // element (loose 3), other engines take the generic one (loose 6), and INTEL's re-sort threshold
  // comes from the earlier generic 0.5, not the later intel 0.25.
  FeatureThresholds const t = parse(
      limits("retrieval_distance_limits", " inference-engine=\"core-ml\"", 3, 2, 1) +
      limits("retrieval_distance_limits", "", 6, 5, 4) +
      "<retrieval_re_sort_threshold>0.5</retrieval_re_sort_threshold>"
      "<retrieval_re_sort_threshold inference-engine=\"intel\"> 0.25 </retrieval_re_sort_threshold>"
      "<clustering_distance_limits bitcodes=\"true\"><distance_limit level=\"loose\">9"
      "</distance_limit></clustering_distance_limits>"
      "<text_retrieval_distance_limits bitcodes=\"1\"><distance_limit level=\"default\">7"
      "</distance_limit><distance_limit level=\"default\">8</distance_limit>"
      "</text_retrieval_distance_limits>");
  EXPECT_EQ(t.getRetrievalDistanceLimits(Engine::CORE_ML, false).at(DistanceLimitLevel::LOOSE), 3);
  EXPECT_EQ(t.getRetrievalDistanceLimits(Engine::INTEL, false).at(DistanceLimitLevel::LOOSE), 6);
  EXPECT_EQ(t.getRetrievalReSortThreshold(Engine::INTEL), 0.5f);
  // bitcodes="1" counts as true. Of the two default entries only the first (7) is kept, and only
  // the given level appears in the map.
  EXPECT_EQ(t.getTextRetrievalDistanceLimits(Engine::ONNX_RUNTIME, true),
            (Limits{{DistanceLimitLevel::DEFAULT, 7.0f}}));
  // A clustering element with bitcodes is kept but never answers.
  EXPECT_THROW(t.getClusteringDistanceLimits(Engine::CORE_ML), TessivException);
}

// Each refusal message names the file it concerns.
TEST_F(XmlThresholdsParserTest, RefusalsNameTheFile) {
  std::string const missing = folder_.file("missing.xml");
  try {
    parser_.parse(missing);
    FAIL();
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()),
              "XmlThresholdsParser::parse: file not found: \"" + missing + "\"");
  }
  // A FIFO under the name waited for a writer for ever, with the engine's
  // initialisation behind it.
  qor::testing::Fifo const fifo(folder_.file("fifo.xml"));
  // The parse must throw within five seconds instead of blocking on the FIFO; finishesWithin
  // reports whether the callback returned in time.
  EXPECT_TRUE(fifo.finishesWithin(std::chrono::seconds(5), [&] {
    EXPECT_THROW(parser_.parse(folder_.file("fifo.xml")), std::runtime_error);
  }));
  struct Case {
    std::string content;
    std::string start;
  };
  // Whitespace-only content counts as empty. A cut-off tag cannot be read. A root with no
  // children, a root without the namespace and a non-numeric threshold all fail validation.
  for (Case const& c : {
           Case{"\n\n\n", "XmlThresholdsParser::parse: file is empty: "},
           Case{"", "XmlThresholdsParser::parse: file is empty: "},
           Case{"<thresholds", "XmlThresholdsParser::parse: File could not be read: "},
           Case{std::string(kOpen) + kClose,
                "XmlThresholdsParser::parse: File does not validate: "},
           Case{"<thresholds><retrieval_re_sort_threshold>1</retrieval_re_sort_threshold>"
                "</thresholds>",
                "XmlThresholdsParser::parse: File does not validate: "},
           Case{std::string(kOpen) +
                    "<retrieval_re_sort_threshold>x</retrieval_re_sort_threshold>" + kClose,
                "XmlThresholdsParser::parse: File does not validate: "},
       }) {
    std::string const text = failure(c.content);
    EXPECT_TRUE(text.starts_with(c.start)) << text;
    // Every message ends with the file's path in double quotes.
    EXPECT_TRUE(text.ends_with(".xml\"")) << text;
  }
}

// These files pass the schema, and the reader's own message comes through unprefixed and without
// the path.
TEST_F(XmlThresholdsParserTest, ValidFilesThatTheReaderRefuses) {
  // Engine names are matched exactly, so "Intel" is refused where "intel" is accepted.
  EXPECT_EQ(
      failure(kOpen + limits("retrieval_distance_limits", " inference-engine=\"Intel\"", 1, 1, 1) +
              kClose),
      "unknown inference engine: Intel");
  // A distance_limit without a level attribute fails inside the property tree lookup, and that
  // lookup's message is what reaches the caller.
  EXPECT_EQ(failure(std::string(kOpen) +
                    "<clustering_distance_limits><distance_limit>1</distance_limit>"
                    "</clustering_distance_limits>" +
                    kClose),
            "No such node (<xmlattr>.level)");
  EXPECT_EQ(failure(std::string(kOpen) +
                    "<clustering_distance_limits><distance_limit level=\"tight\">1</distance_limit>"
                    "</clustering_distance_limits>" +
                    kClose),
            "unknown distance limit level: tight");
  // A prefixed root validates but is not the element the reader looks for.
  EXPECT_EQ(
      failure("<t:thresholds xmlns:t=\"urn:qor:tessiv:thresholds\">"
              "<t:retrieval_re_sort_threshold>1</t:retrieval_re_sort_threshold></t:thresholds>"),
      "No such node (thresholds)");
}

// The validator joined the file's lines without their breaks, so a valid file
// with a line break between an element name and its attribute ran the two
// together and failed.
TEST_F(XmlThresholdsParserTest, LineBreakInsideATagIsWhiteSpace) {
  // Line breaks sit between element names and attributes and between attributes, in both the root
  // and the nested tags.
  std::string const path =
      file(std::string("<thresholds\nxmlns=\"urn:qor:tessiv:thresholds\">\n"
                       "<retrieval_distance_limits\ninference-engine=\"core-ml\"\n"
                       "bitcodes=\"false\"><distance_limit\nlevel=\"loose\">"
                       "1.5</distance_limit></retrieval_distance_limits>\n") +
           kClose + "\n");
  // validate on its own must accept the file, not only the full parse.
  EXPECT_NO_THROW(parser_.validate(path));
  // Only the loose level is present, so the map holds exactly one entry.
  EXPECT_EQ(parser_.parse(path).getRetrievalDistanceLimits(Engine::CORE_ML, false),
            (Limits{{DistanceLimitLevel::LOOSE, 1.5f}}));
}

// Parses the thresholds files installed under the build's program data directory and checks that
// every engine and every query gets an answer.
TEST_F(XmlThresholdsParserTest, ProgramDataFilesParseAndAnswerEveryQuery) {
  // The face identity limits of the trained network and the colour limits
  // are measured squared distances; the others are placeholders.
  // clang-format off
  std::vector<std::pair<char const*, float>> const files = {
    {"SceneEmbeddingExtractor/thresholds.xml",  0.8f},
    {"ColorHistogramExtractor/thresholds.xml",  0.0096f},
    {"FaceIdentityExtractor/thresholds.xml",    0.8f},
    {"FaceIdentityExtractor/thresholds_zk.xml", 0.25f},
  };
  // clang-format on
  for (auto const& [name, defaultLimit] : files) {
    // Tags each failure with the file that produced it.
    SCOPED_TRACE(name);
    FeatureThresholds const t = parser_.parse(std::string(QOR_PROGRAM_DATA_DIR) + "/" + name);
    for (Engine engine : {Engine::INTEL, Engine::CORE_ML, Engine::ONNX_RUNTIME}) {
      // Three levels each, restrictive below default below loose, so that
      // every limit converts to the normalised scale and back.
      auto const expectGraded = [](auto const& limits) {
        // ASSERT leaves only the lambda, so later queries for the same engine still run after a
        // wrong size.
        ASSERT_EQ(limits.size(), 3u);
        EXPECT_LT(0.0f, limits.at(DistanceLimitLevel::RESTRICTIVE));
        EXPECT_LT(limits.at(DistanceLimitLevel::RESTRICTIVE),
                  limits.at(DistanceLimitLevel::DEFAULT));
        EXPECT_LT(limits.at(DistanceLimitLevel::DEFAULT), limits.at(DistanceLimitLevel::LOOSE));
      };
      // Both bitcodes variants must be answered for both retrieval kinds.
      for (bool bitcodes : {false, true}) {
        expectGraded(t.getRetrievalDistanceLimits(engine, bitcodes));
        expectGraded(t.getTextRetrievalDistanceLimits(engine, bitcodes));
      }
      expectGraded(t.getClusteringDistanceLimits(engine));
      // Clustering and re-sort take no bitcodes flag, so each is checked once per engine.
      EXPECT_GT(t.getRetrievalReSortThreshold(engine), 0.0f);
    }
    // Exact comparison: the parsed float must equal the listed float literal, e.g. 0.0096f for the
    // colour file.
    EXPECT_EQ(t.getRetrievalDistanceLimits(Engine::CORE_ML, false).at(DistanceLimitLevel::DEFAULT),
              defaultLimit);
  }
}

}  // namespace
}  // namespace qor::tessiv::utility

/*
 * Checks how NeuralNetworkConfigurationParser turns the children of a neural_nets element into a
 * map of NeuralNetworkParameters keyed by network name. A fixture writes one-byte placeholder
 * files into a fresh temporary folder. It wraps each test body in a small XML document read with
 * libxml2 and hands the first non-comment child to the parser, recording where the parser left
 * that node. Tests cover a full description, defaults, replacement of negative counts, an early
 * stop on a comment-only element, the exact text of each error, and number conversion failures
 * passing through.
 */
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem.hpp>

#include "qor/algorithms/utility/NeuralNetworkConfigurationParser.hpp"
#include "qor/independent/Processors.hpp"

namespace qor::algorithms::utility {
namespace {

namespace fs = boost::filesystem;
using misc::ColorSpace;
using misc::NeuralNetworkParameters;
using misc::ResizeMethod;
using neural_net_interface::InferenceEngine;

// A folder with a model, a label and a PCA file for the documents to name.
class ParserTest : public ::testing::Test {
 protected:
  // Each test gets its own folder from unique_path's random pattern, so runs do not share files.
  // The four files exist only so that the parser's existence checks pass for paths that name them.
  void SetUp() override {
    folder = fs::path(::testing::TempDir()) / fs::unique_path("nn-parser-%%%%-%%%%-%%%%");
    fs::create_directories(folder);
    for (const char* name : {"model.mlmodel", "labels.txt", "pca.bin", "net.xml"}) {
      std::ofstream((folder / name).string()) << "x";
    }
  }
  // Frees whatever document the last parse left and removes the folder with its contents; a test
  // that never parsed leaves document null.
  void TearDown() override {
    if (document != nullptr) {
      xmlFreeDoc(document);
    }
    fs::remove_all(folder);
  }

  // Parses `<neural_nets>` + body + `</neural_nets>` (the folder written for
  // "DIR") the way the configuration reader does: blank nodes dropped unless
  // `keepBlanks`, the parser started at the first child that is no comment.
  std::map<std::string, NeuralNetworkParameters> parse(std::string body, bool keepBlanks = false) {
    // Every DIR in the body becomes the fixture folder, so the assertions can build expected paths
    // such as folder/model.mlmodel the same way.
    boost::replace_all(body, "DIR", folder.string());
    const std::string text =
        "<configuration><neural_nets>" + body + "</neural_nets></configuration>";
    // Without keepBlanks, XML_PARSE_NOBLANKS drops whitespace-only text between elements, so the
    // parser sees only elements and comments.
    document = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                             keepBlanks ? 0 : XML_PARSE_NOBLANKS);
    EXPECT_NE(document, nullptr);
    // The root is configuration, its first child is neural_nets, and that element's first child is
    // the first node of the body.
    xmlNode* node = xmlDocGetRootElement(document)->children->children;
    // Leading comments are skipped here because the parser starts at whatever node it is given;
    // comments after the first element are left to the parser.
    while (node != nullptr && node->type == XML_COMMENT_NODE) {
      node = node->next;
    }
    // The parser advances node through a reference: after a full parse it is null, and after an
    // early stop it points at the element where parsing ended.
    auto result = NeuralNetworkConfigurationParser::parseNeuralNetworkParameters(node);
    stoppedAt = node;
    return result;
  }

  // Returns the what() text of a std::runtime_error, or a marker when nothing is thrown. Other
  // exception types, such as std::invalid_argument from number conversion, pass through uncaught.
  std::string errorOf(const std::string& body, bool keepBlanks = false) {
    try {
      parse(body, keepBlanks);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "(nothing thrown)";
  }

  fs::path folder;
  xmlDoc* document = nullptr;
  xmlNode* stoppedAt = nullptr;
};

std::string _net(const std::string& elements) {
  return "<neural_net>" + elements + "</neural_net>";
}

// The smallest element set that passes every required-field check for a core-ml network named
// scene; error cases append one element to test a single rule.
const std::string REQUIRED =
    "<neural_net_name>scene</neural_net_name><inference_engine>core-ml</inference_engine>"
    "<model_file>DIR/model.mlmodel</model_file><num_threads>2</num_threads>"
    "<num_streams>3</num_streams>";

// Comments before, inside and between the networks are ignored, and the width of -5 is stored
// without a range check.
TEST_F(ParserTest, NetworkDescriptionParsesIntoParameters) {
  const auto networks = parse(
      "<!-- the scene network -->" +
      _net("<neural_net_name>scene</neural_net_name><inference_engine>core-ml</inference_engine>"
           "<!-- inside -->"
           "<model_file>DIR/model.mlmodel</model_file><resize_method>Fill</resize_method>"
           "<color_space>RGB</color_space><num_threads>2</num_threads><num_streams>3</num_streams>"
           "<image_width>-5</image_width><image_height>224</image_height>"
           "<batch_size>4</batch_size><label_file>DIR/labels.txt</label_file>"
           "<rejection_class_index>7</rejection_class_index><pca_file>DIR/pca.bin</pca_file>"
           "<feature_size_before_pca>512</feature_size_before_pca>"
           "<feature_size_after_pca>128</feature_size_after_pca>"
           "<used_layer_tagger>logits</used_layer_tagger>"
           "<used_layer_feature_extractor>embedding</used_layer_feature_extractor>") +
      "<!-- between -->" +
      _net(
          "<neural_net_name>faces</neural_net_name><inference_engine>intel</inference_engine>"
          "<definition_file>DIR/net.xml</definition_file><model_file>DIR/model.mlmodel</model_file>"
          "<num_threads>0</num_threads><num_streams>1</num_streams>"));
  // The whole list was consumed, so the parser moved its node past the last element.
  EXPECT_EQ(stoppedAt, nullptr);
  ASSERT_EQ(networks.size(), 2U);

  const NeuralNetworkParameters& scene = networks.at("scene");
  EXPECT_EQ(scene.getInferenceEngine(), InferenceEngine::CORE_ML);
  EXPECT_EQ(scene.getDefinitionFile(), "");
  EXPECT_EQ(scene.getModelFile(), (folder / "model.mlmodel").string());
  EXPECT_EQ(scene.getResizeMethod(), ResizeMethod::FILL);
  EXPECT_EQ(scene.getColorSpace(), ColorSpace::RGB);
  EXPECT_EQ(scene.getNumThreads(), 2U);
  EXPECT_EQ(scene.getNumStreams(), 3U);
  EXPECT_EQ(scene.getImageWidth(), -5);
  EXPECT_EQ(scene.getImageHeight(), 224);
  EXPECT_EQ(scene.getBatchSize(), 4U);
  EXPECT_EQ(scene.getLabelFile(), (folder / "labels.txt").string());
  EXPECT_EQ(scene.getRejectionClassIndex(), 7);
  EXPECT_EQ(scene.getPcaFile(), (folder / "pca.bin").string());
  EXPECT_EQ(scene.getFeatureSizeBeforePca(), 512U);
  EXPECT_EQ(scene.getFeatureSizeAfterPca(), 128U);
  EXPECT_EQ(scene.getLayerUsedByTagger(), "logits");
  EXPECT_EQ(scene.getLayerUsedByFeatureExtractor(), "embedding");

  const NeuralNetworkParameters& faces = networks.at("faces");
  EXPECT_EQ(faces.getInferenceEngine(), InferenceEngine::INTEL);
  EXPECT_EQ(faces.getDefinitionFile(), (folder / "net.xml").string());
  // Elements left out take defaults: DEFAULT resize, BGR colour order, and no image width or batch
  // size at all.
  EXPECT_EQ(faces.getResizeMethod(), ResizeMethod::DEFAULT);
  EXPECT_EQ(faces.getColorSpace(), ColorSpace::BGR);
  EXPECT_EQ(faces.getNumThreads(), 0U);
  EXPECT_FALSE(faces.hasImageWidth());
  EXPECT_FALSE(faces.hasBatchSize());
}

// For thread and stream counts any negative value, -1 or -3 alike, becomes the number of usable
// processors, but at least one.
TEST_F(ParserTest, NegativeCountMeansOnePerProcessor) {
  const auto networks =
      parse(_net("<neural_net_name>n</neural_net_name><inference_engine>core-ml</inference_engine>"
                 "<model_file>DIR/model.mlmodel</model_file><num_threads>-1</num_threads>"
                 "<num_streams>-3</num_streams>"));
  const unsigned processors = std::max(1U, qor::independent::usableProcessors());
  EXPECT_EQ(networks.at("n").getNumThreads(), processors);
  EXPECT_EQ(networks.at("n").getNumStreams(), processors);
}

// The third network's bogus element would throw Unknown element if it were read, so getting one
// network and no exception shows parsing ended at the comment-only element.
TEST_F(ParserTest, ElementWithOnlyCommentsEndsTheParseThere) {
  const auto networks = parse(_net(REQUIRED) + "<neural_net><!-- nothing --></neural_net>" +
                              _net("<bogus>1</bogus>"));
  EXPECT_EQ(networks.size(), 1U);
  ASSERT_NE(stoppedAt, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stoppedAt->name)), "neural_net");
}

TEST_F(ParserTest, ErrorTextsComeOutExactly) {
  const std::string P = "NeuralNetworkConfigurationParser - ";
  const std::string dir = folder.string();
  // Resize method and color space values are lower-cased in their messages, so Stretch is reported
  // as stretch. The engine name is quoted as written and is matched by case, since Core-ML is
  // refused while core-ml is accepted.
  const struct {
    // The missing-field cases show the order of the checks: neural_net_name, then num_threads,
    // then num_streams, then definition_file for intel and model_file.
    std::string body;
    // An element named comment is accepted silently, so its case expects the errorOf marker.
    std::string expected;
  } cases[] = {
      {_net(REQUIRED + "<inference_engine>Core-ML</inference_engine>"),
       P + "Inference Engine unknown: 'Core-ML'"},
      {_net(REQUIRED + "<definition_file>DIR/absent.xml</definition_file>"),
       P + "Parameter file does not exist: '" + dir + "/absent.xml'"},
      {_net(REQUIRED + "<model_file>DIR/absent.mlmodel</model_file>"),
       P + "Model file does not exist: '" + dir + "/absent.mlmodel'"},
      {_net(REQUIRED + "<label_file>DIR/absent.txt</label_file>"),
       P + "Label file does not exist: '" + dir + "/absent.txt'"},
      {_net(REQUIRED + "<pca_file>DIR/absent.bin</pca_file>"),
       P + "PCA file does not exist: '" + dir + "/absent.bin'"},
      {_net(REQUIRED + "<resize_method>Stretch</resize_method>"),
       P + "Unsupported resize method 'stretch'!"},
      {_net(REQUIRED + "<color_space>HSV</color_space>"), P + "Unsupported color space 'hsv'!"},
      {_net(REQUIRED + "<batch_size>0</batch_size>"), P + "Batch size has to be > 0!"},
      {_net(REQUIRED + "<feature_size_before_pca>0</feature_size_before_pca>"),
       P + "Feature size before PCA has to be > 0!"},
      {_net(REQUIRED + "<feature_size_after_pca>-2</feature_size_after_pca>"),
       P + "Feature size after PCA has to be > 0!"},
      {_net(REQUIRED + "<svm_file>DIR/model.mlmodel</svm_file>"), P + "Unknown element 'svm_file'"},
      {_net(REQUIRED + "<comment>ignored</comment>"), "(nothing thrown)"},
      {_net("<inference_engine>core-ml</inference_engine><num_threads>1</num_threads>"),
       P + "Required field 'neural_net_name' not set!"},
      {_net("<neural_net_name>n</neural_net_name><num_streams>1</num_streams>"),
       P + "Required field 'num_threads' not set!"},
      {_net("<neural_net_name>n</neural_net_name><num_threads>1</num_threads>"),
       P + "Required field 'num_streams' not set!"},
      {_net("<neural_net_name>n</neural_net_name><inference_engine>intel</inference_engine>"
            "<model_file>DIR/model.mlmodel</model_file><num_threads>1</num_threads>"
            "<num_streams>1</num_streams>"),
       P + "Required field 'definition_file' not set for 'n'!"},
      {_net("<neural_net_name>n</neural_net_name><inference_engine>core-ml</inference_engine>"
            "<num_threads>1</num_threads><num_streams>1</num_streams>"),
       P + "Required field 'model_file' not set for 'n'!"},
      {_net(REQUIRED) + _net(REQUIRED),
       P + "Can't specify neural net name 'scene' more than once!"},
      {_net(REQUIRED + "<used_layer_tagger></used_layer_tagger>"),
       P + "Element has no value: 'used_layer_tagger'"},
  };
  // Each parse replaces the document pointer, so the previous document is freed here first;
  // TearDown frees only the last one.
  for (const auto& testCase : cases) {
    if (document != nullptr) {
      xmlFreeDoc(document);
      document = nullptr;
    }
    EXPECT_EQ(errorOf(testCase.body), testCase.expected) << testCase.body;
  }
}

// A document read with blank nodes kept has text nodes between the
// elements, which are no network element.
TEST_F(ParserTest, BlankTextBetweenElementsIsAnUnknownElement) {
  // With blanks kept, the newline-and-indent text node, which libxml2 names text, reaches the
  // parser and is refused as an element.
  EXPECT_EQ(errorOf("<neural_net>\n  <neural_net_name>n</neural_net_name>\n</neural_net>", true),
            "NeuralNetworkConfigurationParser - Unknown element 'text'");
}

// std::invalid_argument is a logic_error, not a runtime_error, so parse is called directly because
// errorOf would not catch it.
TEST_F(ParserTest, NumberConversionErrorsPassUnchanged) {
  EXPECT_THROW(parse(_net(REQUIRED + "<image_width>wide</image_width>")), std::invalid_argument);
}

}  // namespace
}  // namespace qor::algorithms::utility

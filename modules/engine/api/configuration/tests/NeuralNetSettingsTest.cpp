// The network step of the settings transfer: text parameters of one network
// into typed parameters, keys and value words in any case.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "SettingsFields.hpp"
#include "qor/independent/Processors.hpp"
#include "qor/tessiv/configuration/ConfigurationInitializer.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::tessiv::utility {
namespace {

using algorithms::misc::ColorSpace;
using algorithms::misc::ResizeMethod;
using api::ApiInitializer;
using testing::SettingsFields;
using Parameters = ApiInitializer::NetworkParameters;

// Fixture for a single network named "net". SetUp creates an empty model file because the transfer
// refuses a model_file that does not exist, and an empty file is enough to pass.
class NeuralNetSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream{model_}; }

  // Transfers a record whose only network is "net" with `parameters`.
  Configuration const& transfer(Parameters const& parameters) {
    // Starts from minimal valid settings and replaces only the network map, so any refusal comes
    // from "net".
    SettingsFields fields(testing::minimalSettings(""));
    fields.neuralNetParameter = {{"net", parameters}};
    return ConfigurationInitializer<ApiInitializer>()(fields.record());
  }
  algorithms::misc::NeuralNetworkParameters const& network(Parameters const& parameters) {
    return transfer(parameters).neuralNetParameter().at("net");
  }
  // The text of the exception the transfer of `parameters` throws.
  std::string failure(Parameters const& parameters) {
    try {
      transfer(parameters);
    } catch (std::exception const& e) {
      return e.what();
    }
    // Returned when nothing is thrown, so the comparison with an expected error text fails.
    return "(accepted)";
  }
  // Adds the four fields a core-ml network needs. insert leaves keys that are already in extra
  // alone, so a test can override one of them, as the "Core-ML" and "abc" cases do.
  Parameters coreMl(Parameters extra) {
    extra.insert({{"inference_engine", "core-ml"},
                  {"model_file", model_},
                  {"num_threads", "1"},
                  {"num_streams", "2"}});
    return extra;
  }

  qor::testing::TempFolder folder_;
  // folder_ is declared before model_, so it already exists when model_ is initialised from it.
  std::string const model_ = folder_.file("net_coreml.mlmodel");
};

// Keys and the resize and color words match in any case, while paths are kept as given.
// image_width may be negative, "12abc" reads as 12 because std::stoi stops at the first non-digit,
// and a folder is accepted as label file. The batch size stays unset when it is not given.
TEST_F(NeuralNetSettingsTest, KeysAndValueWordsInAnyCase) {
  auto const& n = network({{"INFERENCE_ENGINE", "core-ml"},
                           {"Model_File", model_},
                           {"NUM_threads", "3"},
                           {"num_streams", "4"},
                           {"Resize_Method", "Squash"},
                           {"COLOR_SPACE", "GRAY"},
                           {"image_width", "-5"},
                           {"IMAGE_HEIGHT", "12abc"},
                           {"LABEL_FILE", folder_.path().string()},
                           {"used_layer_tagger", "Out"}});
  EXPECT_EQ(n.getInferenceEngine(), neural_net_interface::InferenceEngine::CORE_ML);
  EXPECT_EQ(n.getModelFile(), model_);
  EXPECT_EQ(n.getDefinitionFile(), "") << "core-ml needs no definition file";
  EXPECT_EQ(n.getNumThreads(), 3u);
  EXPECT_EQ(n.getNumStreams(), 4u);
  EXPECT_EQ(n.getResizeMethod(), ResizeMethod::SQUASH);
  EXPECT_EQ(n.getColorSpace(), ColorSpace::GRAY);
  EXPECT_EQ(n.getImageWidth(), -5);
  EXPECT_EQ(n.getImageHeight(), 12);
  EXPECT_EQ(n.getLabelFile(), folder_.path().string()) << "a folder passes the existence check";
  EXPECT_EQ(n.getLayerUsedByTagger(), "Out");
  EXPECT_FALSE(n.hasBatchSize());
}

// Without inference_engine the network is INTEL, with DEFAULT resize and BGR color. num_threads -1
// becomes the number of usable processors, at least 1, while num_streams 0 stays 0. INTEL asks for
// parameter_file, and an empty value is accepted without an existence check.
TEST_F(NeuralNetSettingsTest, StartingValuesAndCounts) {
  auto const& plain = network({{"model_file", model_},
                               {"parameter_file", ""},
                               {"num_threads", "-1"},
                               {"num_streams", "0"}});
  EXPECT_EQ(plain.getInferenceEngine(), neural_net_interface::InferenceEngine::INTEL);
  EXPECT_EQ(plain.getResizeMethod(), ResizeMethod::DEFAULT);
  EXPECT_EQ(plain.getColorSpace(), ColorSpace::BGR);
  EXPECT_EQ(plain.getNumThreads(), std::max(1U, independent::usableProcessors()));
  EXPECT_EQ(plain.getNumStreams(), 0u);
  EXPECT_EQ(network(coreMl({{"resize_method", "FILL"}})).getResizeMethod(), ResizeMethod::FILL);
}

// The cases also show the order of the checks: num_threads, then num_streams, then parameter_file.
// The model file's existence is checked before parameter_file is required, since an empty
// model_file fails first. Most texts carry "net:", the file checks name the network differently or
// not at all, and the engine and stoi errors pass through without the prefix. Resize words are
// echoed as given and color words lowercased.
TEST_F(NeuralNetSettingsTest, RefusalsNameTheNetwork) {
  std::string const missing = folder_.file("missing");
  struct Case {
    Parameters parameters;
    std::string text;
  };
  for (Case const& c : std::vector<Case>{
           {{}, "ConfigurationInitializer - net: Required field 'num_threads' not set!"},
           {coreMl({{"comment", "x"}}),
            "ConfigurationInitializer - net: Unknown element 'comment'"},
           {coreMl({{"resize_method", "overflow"}}),
            "ConfigurationInitializer - net: Unsupported resize method 'overflow'!"},
           {coreMl({{"color_space", "HSV"}}),
            "ConfigurationInitializer - net: Unsupported color space 'hsv'"},
           {coreMl({{"batch_size", "0"}}),
            "ConfigurationInitializer - net: IBatch size has to be > 0!"},
           {coreMl({{"feature_size_before_pca", "-2"}}),
            "ConfigurationInitializer - net: Feature size before PCA has to be > 0!"},
           {coreMl({{"feature_size_after_pca", "0"}}),
            "ConfigurationInitializer - net: Feature size after PCA has to be > 0!"},
           {coreMl({{"label_file", missing}}),
            "ConfigurationInitializer - net: Label file does not exist: '" + missing + "'"},
           {coreMl({{"pca_file", missing}}),
            "ConfigurationInitializer - PCA file does not exist: '" + missing + "'"},
           {coreMl({{"parameter_file", missing}}),
            "ConfigurationInitializer - Parameter file for neural_net 'net' does not exist: '" +
                missing + "'"},
           {{{"model_file", ""}, {"num_threads", "1"}, {"num_streams", "1"}},
            "ConfigurationInitializer - Model file for neural_net 'net' does not exist: ''"},
           {{{"model_file", model_}, {"num_threads", "1"}},
            "ConfigurationInitializer - net: Required field 'num_streams' not set!"},
           {{{"model_file", model_}, {"num_threads", "1"}, {"num_streams", "1"}},
            "ConfigurationInitializer - net: Required field 'parameter_file' not set!"},
           {{{"inference_engine", "core-ml"}, {"num_threads", "1"}, {"num_streams", "1"}},
            "ConfigurationInitializer - net: Required field 'model_file' not set!"},
           // Engine names are exact; integers are read as std::stoi reads them.
           {coreMl({{"inference_engine", "Core-ML"}}),
            "neural net interface: unknown inference engine: Core-ML"},
           {coreMl({{"num_threads", "abc"}}), "stoi"},
           {coreMl({{"image_width", "99999999999"}}), "stoi"},
       }) {
    EXPECT_EQ(failure(c.parameters), c.text);
  }
}

// std::stoi failures keep their standard types, and an unknown engine throws
// std::invalid_argument. Handlers are tried in order, so the TessivException handler catches such
// an exception first even where it is also a std::runtime_error.
TEST_F(NeuralNetSettingsTest, ErrorKindsPassThroughUnchanged) {
  EXPECT_THROW(transfer(coreMl({{"num_threads", "abc"}})), std::invalid_argument);
  EXPECT_THROW(transfer(coreMl({{"image_width", "99999999999"}})), std::out_of_range);
  EXPECT_THROW(transfer(coreMl({{"inference_engine", "Core-ML"}})), std::invalid_argument);
  try {
    transfer(coreMl({{"batch_size", "0"}}));
    // Reached only if the zero batch size was accepted.
    FAIL();
  } catch (error_handling::TessivException const&) {
    FAIL() << "a network parameter error is a plain runtime error";
  } catch (std::runtime_error const&) {
  }
}

}  // namespace
}  // namespace qor::tessiv::utility

// The naming rule of network files, the path table and the network parameter
// table kept in InitializationParams.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qor/independent/Processors.hpp"
#include "qor/tessiv/configuration/InitializationParams.hpp"
#include "qor/tessiv/configuration/InitializeForQorCommon.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"
#include "qor/testing/Environment.hpp"

namespace qor::tessiv::api::initialization {
namespace {

using error_handling::StatusCodes;
using error_handling::TessivException;

// Runs fn and returns the TessivException it throws, so a test can check status code and
// description afterwards. If fn returns normally, ADD_FAILURE marks the test failed but lets it
// continue, and an exception built from "none" is returned so the caller still has a value to
// compare. An exception of any other type propagates out of thrown.
template <class Fn>
TessivException thrown(Fn&& fn) {
  try {
    fn();
  } catch (TessivException const& e) {
    return e;
  }
  ADD_FAILURE() << "expected a TessivException";
  return TessivException("none");
}

// Each case gives base, folder and stem, and the two expected paths. The model path is base, then
// folder, "/", stem, "_" and the engine's suffix, as "B/" + "PortraitTagger" + "/" +
// "face_classifier" + "_intel.bin". Only the INTEL cases expect a definition file; CORE_ML and
// ONNX_RUNTIME expect an empty one. The base is used as given, so an empty base leaves a relative
// path.
TEST(NetworkFileNamingTest, ModelAndDefinitionFilesPerEngine) {
  struct Case {
    InferenceEngine engine;
    std::string base, folder, stem, model, definition;
  };
  for (Case const& c : {
           Case{InferenceEngine::CORE_ML, "B/", "PortraitTagger", "face_classifier",
                "B/PortraitTagger/face_classifier_coreml.mlmodel", ""},
           Case{InferenceEngine::INTEL, "B/", "PortraitTagger", "face_classifier",
                "B/PortraitTagger/face_classifier_intel.bin",
                "B/PortraitTagger/face_classifier_intel.xml"},
           Case{InferenceEngine::ONNX_RUNTIME, "B/", "PortraitTagger", "face_classifier",
                "B/PortraitTagger/face_classifier_onnx.onnx", ""},
           // A base without its separator is glued to the folder.
           Case{InferenceEngine::CORE_ML, "/a", "X", "s", "/aX/s_coreml.mlmodel", ""},
           // Backslashes of folder and stem become "/", those of the base stay.
           Case{InferenceEngine::INTEL, "C:\\d\\", "A\\B", "s\\t", "C:\\d\\A/B/s/t_intel.bin",
                "C:\\d\\A/B/s/t_intel.xml"},
           Case{InferenceEngine::CORE_ML, "", "F", "s", "F/s_coreml.mlmodel", ""},
       }) {
    // Both functions get the same inputs, so the model and definition paths must agree on how
    // base, folder and stem are joined.
    EXPECT_EQ(getModelFilePath(c.engine, c.base, c.folder, c.stem), c.model);
    EXPECT_EQ(getParameterFilePath(c.engine, c.base, c.folder, c.stem), c.definition);
  }
}

// Casting 0 and 4 gives engine values that the test expects each of the five functions to reject
// with INVALID_ARGUMENT and one shared text.
TEST(NetworkFileNamingTest, UnknownEngineFailsInEveryPathFunction) {
  for (int value : {0, 4}) {
    auto const engine = static_cast<InferenceEngine>(value);
    // Each call is wrapped in std::function so one loop covers all five.
    // _initializeNeuralNetParameter gets an empty path table, and since the expected text is the
    // engine error rather than a missing-paths error, its engine check must run before any path
    // lookup.
    for (auto const& call : std::vector<std::function<void()>>{
             [&] { _getNeuralNetPostfixs(engine); },
             [&] { getModelFilePath(engine, "B/", "F", "s"); },
             [&] { getParameterFilePath(engine, "B/", "F", "s"); },
             [&] { _getNeuralNetPaths("B/", engine); },
             [&] { _initializeNeuralNetParameter({}, engine); },
         }) {
      TessivException const e = thrown(call);
      EXPECT_EQ(e.statusCode(), StatusCodes::INVALID_ARGUMENT);
      EXPECT_EQ(e.description(), "inference engine unknown");
    }
  }
}

// A network absent from the table is reported by name. A present network that lacks keys is
// reported with the first missing key in the order asked, so MODEL_FILE is named although
// LABEL_FILE is missing too.
TEST(NetworkFileNamingTest, CheckPathsNamesTheNetworkOrTheFirstMissingKey) {
  NeuralNetPaths const paths{{"faceDetector", {{"PARAMETER_FILE", ""}}}};
  EXPECT_EQ(thrown([&] { _checkPaths(paths, "faceVerifier", {}); }).description(),
            "InitializeForQor: missing paths for \"faceVerifier\"");
  EXPECT_EQ(thrown([&] {
              _checkPaths(paths, "faceDetector", {"PARAMETER_FILE", "MODEL_FILE", "LABEL_FILE"});
            }).description(),
            "InitializeForQor: missing path \"MODEL_FILE\" for \"faceDetector\"");
  // An empty key list asks only for the network's row, and PARAMETER_FILE counts as present
  // although its value is empty.
  EXPECT_NO_THROW(_checkPaths(paths, "faceDetector", {}));
  EXPECT_NO_THROW(_checkPaths(paths, "faceDetector", {"PARAMETER_FILE"}));
}

// For each engine the table has 16 rows. largeFaceDetector and faceIdentifierEfficientNet get no
// row, although they get parameter entries later. Only faceClassifier has three files, the extra
// one being its label file, and PARAMETER_FILE is filled only for INTEL.
TEST(NetworkPathTableTest, SixteenNetworksWithTheirFiles) {
  for (auto engine :
       {InferenceEngine::INTEL, InferenceEngine::CORE_ML, InferenceEngine::ONNX_RUNTIME}) {
    NeuralNetPaths const paths = _getNeuralNetPaths("R/", engine);
    EXPECT_EQ(paths.size(), 16u);
    EXPECT_FALSE(paths.contains("largeFaceDetector"));
    EXPECT_FALSE(paths.contains("faceIdentifierEfficientNet"));
    // The label file carries no engine suffix, so this path is the same for all three engines.
    EXPECT_EQ(paths.at("faceClassifier").at("LABEL_FILE"), "R/PortraitTagger/labels.xml");
    for (auto const& [network, files] : paths) {
      EXPECT_EQ(files.size(), network == "faceClassifier" ? 3u : 2u) << network;
      EXPECT_EQ(files.at("PARAMETER_FILE").empty(), engine != InferenceEngine::INTEL) << network;
    }
  }
  // Two paths do not follow their network's name: the ResNet identifier uses the "_zk" model, and
  // the semantic detector sits one folder deeper, under detection/.
  NeuralNetPaths const coreMl = _getNeuralNetPaths("R/", InferenceEngine::CORE_ML);
  EXPECT_EQ(coreMl.at("faceIdentifierResNet").at("MODEL_FILE"),
            "R/FaceIdentityExtractor/face_identifier_zk_coreml.mlmodel");
  EXPECT_EQ(coreMl.at("semanticDetector").at("MODEL_FILE"),
            "R/SceneContentTagger/detection/detector_coreml.mlmodel");
}

// nParallelUnits is one less than the usable processors but never below 1: 8 processors give 7,
// while 2 or 1 give 1.
TEST(NetworkParameterTableTest, StreamCountIsUsableProcessorsLessOne) {
  unsigned const threads = independent::usableProcessors();
  EXPECT_EQ(nParallelUnits, threads > 2 ? threads - 1 : 1u);
}

// InitializationParams is one shared instance, so the entries written here persist into later
// calls and tests. Each entry is a pair of network name and text parameters.
TEST(NetworkParameterTableTest, EnginesFillTheirEntries) {
  InitializationParams& params = InitializationParams::getInstance();
  std::string const n = std::to_string(nParallelUnits);

  // largeFaceDetector has no row in the path table, yet its entry receives a model path under
  // FaceRegionSegmenter/face_detector, so its paths come from another row. Its width of 320 is
  // checked next to the face detector's height of 1280.
  _initializeNeuralNetParameter(_getNeuralNetPaths("R/", InferenceEngine::CORE_ML),
                                InferenceEngine::CORE_ML);
  EXPECT_EQ(params.largeFaceDetectorParameters.first, "largeFaceDetector");
  EXPECT_EQ(params.largeFaceDetectorParameters.second.at("IMAGE_WIDTH"), "320");
  EXPECT_EQ(params.largeFaceDetectorParameters.second.at("MODEL_FILE"),
            "R/FaceRegionSegmenter/face_detector/face_detector_coreml.mlmodel");
  EXPECT_EQ(params.faceDetectorParameters.second.at("IMAGE_HEIGHT"), "1280");
  EXPECT_EQ(params.faceIdentifierEfficientNetParameters.second.at("MODEL_FILE"),
            "R/FaceIdentityExtractor/face_identifier_coreml.mlmodel");
  // Comparing the whole map shows that the prompt encoder's entry has exactly these five keys:
  // NUM_THREADS is nParallelUnits and NUM_STREAMS is 1.
  EXPECT_EQ(params.promptEncoderParameters.second,
            (ApiInitializer::NetworkParameters{
                {"INFERENCE_ENGINE", "core-ml"},
                {"PARAMETER_FILE", ""},
                {"MODEL_FILE", "R/PromptEncoder/prompt_encoder_coreml.mlmodel"},
                {"NUM_THREADS", n},
                {"NUM_STREAMS", "1"}}));

  // Intel leaves the large-face entry as the last core-ml build made it.
  _initializeNeuralNetParameter(_getNeuralNetPaths("I/", InferenceEngine::INTEL),
                                InferenceEngine::INTEL);
  // Built for INTEL, the face detector's width becomes -1 and its PARAMETER_FILE becomes the xml
  // under the new base "I/".
  EXPECT_EQ(params.faceDetectorParameters.second.at("IMAGE_WIDTH"), "-1");
  EXPECT_EQ(params.faceDetectorParameters.second.at("INFERENCE_ENGINE"), "intel");
  EXPECT_EQ(params.faceDetectorParameters.second.at("PARAMETER_FILE"),
            "I/FaceRegionSegmenter/face_detector/face_detector_intel.xml");
  EXPECT_EQ(params.largeFaceDetectorParameters.second.at("MODEL_FILE"),
            "R/FaceRegionSegmenter/face_detector/face_detector_coreml.mlmodel");
}

// Every analysis thread kept an instance of every network of its own, and
// the face detector's keeps about 300 MiB of layer outputs after a pass at
// 1280 pixels: the server grew by that much per thread while it analysed.
TEST(NetworkParameterTableTest, NetworksOfLargePassesShareABoundedNumberOfInstances) {
  InitializationParams& params = InitializationParams::getInstance();
  std::string const n = std::to_string(nParallelUnits);
  // Caps a count at nParallelUnits and returns it as text: with 7 units a bound of 3 gives "3",
  // and with 1 unit any positive bound gives "1".
  auto const bounded = [](unsigned bound) {
    return std::to_string(std::min(nParallelUnits, bound));
  };
  struct Case {
    std::optional<std::string> variable;
    std::string shared;
  };
  // Unset, non-numeric and negative values all fall back to kLargePassInstances. A positive value
  // is capped at nParallelUnits, and "0" gives one instance per unit.
  for (Case const& c : {
           Case{std::nullopt, bounded(kLargePassInstances)},
           Case{"1", "1"},
           Case{"3", bounded(3)},
           Case{"0", n},  // one per parallel unit, as the other networks
           Case{"several", bounded(kLargePassInstances)},
           Case{"-1", bounded(kLargePassInstances)},
       }) {
    SCOPED_TRACE(c.variable.value_or("unset"));
    qor::testing::ScopedEnvironment environment;
    // std::nullopt is the unset case. The variable must be in place before the build below,
    // because the build reads it.
    environment.set(kLargePassInstancesVariable, c.variable);
    _initializeNeuralNetParameter(_getNeuralNetPaths("R/", InferenceEngine::CORE_ML),
                                  InferenceEngine::CORE_ML);
    // These five networks share NUM_STREAMS instances, and each instance runs on a single thread.
    for (NetworkEntry const* entry :
         {&params.faceDetectorParameters, &params.largeFaceDetectorParameters,
          &params.semanticDetectorParameters, &params.faceIdentifierResNetParameters,
          &params.faceClassifierParameters}) {
      EXPECT_EQ(entry->second.at("NUM_STREAMS"), c.shared) << entry->first;
      EXPECT_EQ(entry->second.at("NUM_THREADS"), "1") << entry->first;
    }
    // Small networks keep an instance per unit.
    EXPECT_EQ(params.faceVerifierParameters.second.at("NUM_STREAMS"), n);
    EXPECT_EQ(params.aestheticsClassifierParameters.second.at("NUM_STREAMS"), n);
  }
}

// A build that throws part way keeps what it has already written. faceVerifier and
// largeFaceDetector already hold "new/" paths, while faceClassifier, where the missing label file
// stops the build, keeps its "old/" path. The entries are therefore written one by one in a fixed
// order, with no rollback.
TEST(NetworkParameterTableTest, MissingPathsStopAtTheirNetworkKeepingEarlierEntries) {
  InitializationParams& params = InitializationParams::getInstance();
  _initializeNeuralNetParameter(_getNeuralNetPaths("old/", InferenceEngine::CORE_ML),
                                InferenceEngine::CORE_ML);
  NeuralNetPaths paths = _getNeuralNetPaths("new/", InferenceEngine::CORE_ML);
  paths.at("faceClassifier").erase("LABEL_FILE");
  EXPECT_EQ(
      thrown([&] { _initializeNeuralNetParameter(paths, InferenceEngine::CORE_ML); }).description(),
      "InitializeForQor: missing path \"LABEL_FILE\" for \"faceClassifier\"");
  EXPECT_TRUE(params.faceVerifierParameters.second.at("MODEL_FILE").starts_with("new/"));
  EXPECT_TRUE(params.largeFaceDetectorParameters.second.at("MODEL_FILE").starts_with("new/"));
  EXPECT_TRUE(params.faceClassifierParameters.second.at("MODEL_FILE").starts_with("old/"));

  // A fresh table, this time without the whole faceIdentifier row, gives the missing-paths message
  // instead of a missing-key one.
  paths = _getNeuralNetPaths("new/", InferenceEngine::CORE_ML);
  paths.erase("faceIdentifier");
  EXPECT_EQ(
      thrown([&] { _initializeNeuralNetParameter(paths, InferenceEngine::CORE_ML); }).description(),
      "InitializeForQor: missing paths for \"faceIdentifier\"");
}

// Each call overwrites all four fields, so only the last base shows. The base is put in front as
// given, with no separator added, and keeps its backslashes, while the sub-path uses "/".
TEST(ThresholdsPathsTest, LaterBaseReplacesEarlierAndBackslashesOfTheBaseStay) {
  InitializationParams& params = InitializationParams::getInstance();
  _initializeFeatureThresholdsFilePaths("first/");
  _initializeFeatureThresholdsFilePaths("C:\\b\\");
  EXPECT_EQ(params.sceneEmbeddingExtractorThresholdsFile,
            "C:\\b\\SceneEmbeddingExtractor/thresholds.xml");
  EXPECT_EQ(params.colorHistogramExtractorThresholdsFile,
            "C:\\b\\ColorHistogramExtractor/thresholds.xml");
  EXPECT_EQ(params.faceIdentityExtractorThresholdsFile,
            "C:\\b\\FaceIdentityExtractor/thresholds.xml");
  EXPECT_EQ(params.faceIdentityExtractorZkThresholdsFile,
            "C:\\b\\FaceIdentityExtractor/thresholds_zk.xml");
}

}  // namespace
}  // namespace qor::tessiv::api::initialization

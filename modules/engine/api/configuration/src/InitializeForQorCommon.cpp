#include "qor/tessiv/configuration/InitializeForQorCommon.hpp"

#include <algorithm>
#include <array>

#include "qor/independent/Processors.hpp"
#include "qor/tessiv/configuration/InitializationParams.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::api::initialization {

using error_handling::StatusCodes;
using error_handling::TessivException;

unsigned const nParallelUnits = [] {
  unsigned const threads = independent::usableProcessors();
  return threads > 2 ? threads - 1 : 1U;
}();

namespace {

// clang-format off
constexpr char kUnknownEngine[]    = "inference engine unknown";
constexpr char kMissingPathsFor[]  = "InitializeForQor: missing paths for ";
constexpr char kMissingPath[]      = "InitializeForQor: missing path ";

constexpr char kParameterFile[]    = "PARAMETER_FILE";
constexpr char kModelFile[]        = "MODEL_FILE";
constexpr char kLabelFile[]        = "LABEL_FILE";
// clang-format on

std::string _quoted(std::string const& text) { return "\"" + text + "\""; }

std::string _slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::string _filePath(std::string const& base, std::string const& folder, std::string const& stem,
                      std::string const& postfix) {
  return base + _slashes(folder + "/" + stem + "_" + postfix);
}

// Where each file-bearing network keeps its files (the resource folder's
// first level is the plug-in that uses it).
struct PathRow {
  char const* network;
  char const* folder;
  char const* stem;
};
// clang-format off
constexpr PathRow kPathRows[] = {
  {"aestheticsClassifier",                 "AppealTagger",                       "aesthetics_classifier"},
  {"faceDetector",                         "FaceRegionSegmenter/face_detector",  "face_detector"},
  {"faceVerifier",                         "FaceRegionSegmenter/face_verifier",  "face_verifier"},
  {"faceClassifier",                       "PortraitTagger",                     "face_classifier"},
  {"faceIdentifier",                       "FaceIdentityExtractor",              "face_identifier"},
  {"faceIdentifierResNet",                 "FaceIdentityExtractor",              "face_identifier_zk"},
  {"sceneEmbeddingExtractor",              "SceneEmbeddingExtractor",            "scene_embedding_extractor"},
  {"promptEncoder",                        "PromptEncoder",                      "prompt_encoder"},
  {"semanticGlobalClassifiers",            "SceneContentTagger/classification",  "global_classifiers"},
  {"semanticLocalClassifiers",             "SceneContentTagger/classification",  "local_classifiers"},
  {"semanticDetectorClassifiers",          "SceneContentTagger/classification",  "detector_classifiers"},
  {"semanticBirdClassifiers",              "SceneContentTagger/classification",  "bird_classifiers"},
  {"semanticPeopleClassifiers",            "SceneContentTagger/classification",  "people_classifiers"},
  {"semanticSpecializedPeopleClassifiers", "SceneContentTagger/classification",  "specialized_people_classifiers"},
  {"semanticDetector",                     "SceneContentTagger/detection",       "detector"},
  {"smallFaceFocusClassifier",             "FocusCheckTagger",                   "small_face_focus_classifier"},
};
// clang-format on
constexpr char kFaceClassifierLabels[] = "PortraitTagger/labels.xml";

// One network entry of the parameter table. `size` is the input width and
// height ("" for none), `sizeOtherEngines` the size for intel and
// onnxruntime where it differs; `oneInstance` marks the network that runs
// nParallelUnits threads in one instance instead of one thread in each of
// nParallelUnits instances.
struct ParameterRow {
  char const* network;
  NetworkEntry InitializationParams::*member;
  char const* paths;
  bool coreMlOnly;
  bool labelFile;
  char const* resize;
  char const* size;
  char const* sizeOtherEngines;
  std::array<std::pair<char const*, char const*>, 2> extra;
  bool oneInstance;
};
using P = InitializationParams;
// clang-format off
ParameterRow const kParameterRows[] = {
  {"aestheticsClassifier",                 &P::aestheticsClassifierParameters,                 "aestheticsClassifier",                 false, false, "",     "",     nullptr, {}, false},
  {"faceDetector",                         &P::faceDetectorParameters,                         "faceDetector",                         false, false, "FILL", "1280", "-1",    {}, false},
  {"largeFaceDetector",                    &P::largeFaceDetectorParameters,                    "faceDetector",                         true,  false, "FILL", "320",  nullptr, {}, false},
  {"faceVerifier",                         &P::faceVerifierParameters,                         "faceVerifier",                         false, false, "FILL", "128",  nullptr, {}, false},
  {"faceClassifier",                       &P::faceClassifierParameters,                       "faceClassifier",                       false, true,  "FILL", "224",  nullptr, {}, false},
  {"faceIdentifierEfficientNet",           &P::faceIdentifierEfficientNetParameters,           "faceIdentifier",                       false, false, "FILL", "260",  nullptr, {}, false},
  {"faceIdentifierResNet",                 &P::faceIdentifierResNetParameters,                 "faceIdentifierResNet",                 false, false, "FILL", "224",  nullptr, {}, false},
  {"smallFaceFocusClassifier",             &P::smallFaceFocusClassifierParameters,             "smallFaceFocusClassifier",             false, false, "FILL", "180",  nullptr, {}, false},
  {"sceneEmbeddingExtractor",              &P::sceneEmbeddingExtractorParameters,              "sceneEmbeddingExtractor",              false, false, "",     "224",  nullptr,
      {{{"FEATURE_SIZE_BEFORE_PCA", "1024"}, {"USED_LAYER_FEATURE_EXTRACTOR", "feature_vector"}}}, false},
  {"promptEncoder",                        &P::promptEncoderParameters,                        "promptEncoder",                        false, false, "",     "",     nullptr, {}, true},
  {"semanticGlobalClassifiers",            &P::semanticGlobalClassifiersParameters,            "semanticGlobalClassifiers",            false, false, "",     "",     nullptr, {}, false},
  {"semanticLocalClassifiers",             &P::semanticLocalClassifiersParameters,             "semanticLocalClassifiers",             false, false, "",     "",     nullptr, {}, false},
  {"semanticDetectorClassifiers",          &P::semanticDetectorClassifiersParameters,          "semanticDetectorClassifiers",          false, false, "",     "",     nullptr, {}, false},
  {"semanticBirdClassifiers",              &P::semanticBirdClassifiersParameters,              "semanticBirdClassifiers",              false, false, "",     "",     nullptr, {}, false},
  {"semanticPeopleClassifiers",            &P::semanticPeopleClassifiersParameters,            "semanticPeopleClassifiers",            false, false, "",     "",     nullptr, {}, false},
  {"semanticDetector",                     &P::semanticDetectorParameters,                     "semanticDetector",                     false, false, "",     "640",  nullptr, {}, false},
  {"semanticSpecializedPeopleClassifiers", &P::semanticSpecializedPeopleClassifiersParameters, "semanticSpecializedPeopleClassifiers", false, false, "",     "224",  nullptr, {}, false},
};
// clang-format on

NetworkEntry _entry(ParameterRow const& row, NeuralNetPaths const& paths, InferenceEngine engine) {
  std::map<std::string, std::string> const& files = paths.at(row.paths);
  ApiInitializer::NetworkParameters parameters{
      {"INFERENCE_ENGINE", inferenceEngineName(engine)},
      {kParameterFile, files.at(kParameterFile)},
      {kModelFile, files.at(kModelFile)},
  };
  if (auto const label = files.find(kLabelFile); label != files.end()) {
    parameters.emplace(kLabelFile, label->second);
  }
  if (*row.resize != '\0') parameters.emplace("RESIZE_METHOD", row.resize);
  if (*row.size != '\0') {
    char const* size = engine != InferenceEngine::CORE_ML && row.sizeOtherEngines != nullptr
                           ? row.sizeOtherEngines
                           : row.size;
    parameters.emplace("IMAGE_WIDTH", size);
    parameters.emplace("IMAGE_HEIGHT", size);
  }
  for (auto const& [key, value] : row.extra) {
    if (key != nullptr) parameters.emplace(key, value);
  }
  std::string const units = std::to_string(nParallelUnits);
  parameters.emplace("NUM_THREADS", row.oneInstance ? units : "1");
  parameters.emplace("NUM_STREAMS", row.oneInstance ? "1" : units);
  return {row.network, std::move(parameters)};
}

}  // namespace

std::string inferenceEngineName(InferenceEngine engine) {
  switch (engine) {
    case InferenceEngine::INTEL:
      return "intel";
    case InferenceEngine::CORE_ML:
      return "core-ml";
    case InferenceEngine::ONNX_RUNTIME:
      return "onnxruntime";
  }
  throw TessivException(StatusCodes::INVALID_ARGUMENT, kUnknownEngine);
}

std::pair<std::string, std::string> _getNeuralNetPostfixs(InferenceEngine engine) {
  switch (engine) {
    case InferenceEngine::INTEL:
      return {"intel.xml", "intel.bin"};
    case InferenceEngine::CORE_ML:
      return {"", "coreml.mlmodel"};
    case InferenceEngine::ONNX_RUNTIME:
      return {"", "onnx.onnx"};
  }
  throw TessivException(StatusCodes::INVALID_ARGUMENT, kUnknownEngine);
}

std::string getModelFilePath(InferenceEngine const& engine, std::string const& base,
                             std::string const& folder, std::string const& stem) {
  return _filePath(base, folder, stem, _getNeuralNetPostfixs(engine).second);
}

std::string getParameterFilePath(InferenceEngine const& engine, std::string const& base,
                                 std::string const& folder, std::string const& stem) {
  std::string const postfix = _getNeuralNetPostfixs(engine).first;
  if (engine != InferenceEngine::INTEL) return {};
  return _filePath(base, folder, stem, postfix);
}

void _checkPaths(NeuralNetPaths const& paths, std::string const& network,
                 std::vector<std::string> const& keys) {
  auto const found = paths.find(network);
  if (found == paths.end()) {
    throw TessivException(StatusCodes::INVALID_ARGUMENT, kMissingPathsFor + _quoted(network));
  }
  for (std::string const& key : keys) {
    if (!found->second.contains(key)) {
      throw TessivException(StatusCodes::INVALID_ARGUMENT,
                            kMissingPath + _quoted(key) + " for " + _quoted(network));
    }
  }
}

NeuralNetPaths _getNeuralNetPaths(std::string const& base, InferenceEngine engine) {
  NeuralNetPaths paths;
  for (PathRow const& row : kPathRows) {
    std::map<std::string, std::string> files{
        {kParameterFile, getParameterFilePath(engine, base, row.folder, row.stem)},
        {kModelFile, getModelFilePath(engine, base, row.folder, row.stem)},
    };
    if (std::string_view(row.network) == "faceClassifier") {
      files.emplace(kLabelFile, base + kFaceClassifierLabels);
    }
    paths.emplace(row.network, std::move(files));
  }
  return paths;
}

void _initializeNeuralNetParameter(NeuralNetPaths const& paths, InferenceEngine engine) {
  inferenceEngineName(engine);
  std::lock_guard lock(InitializationParams::mutex());
  InitializationParams& params = InitializationParams::getInstance();
  for (ParameterRow const& row : kParameterRows) {
    if (row.coreMlOnly) {
      // Shares the files of the network just verified before it.
      if (engine != InferenceEngine::CORE_ML) continue;
    } else if (row.labelFile) {
      _checkPaths(paths, row.paths, {kParameterFile, kModelFile, kLabelFile});
    } else {
      _checkPaths(paths, row.paths, {kParameterFile, kModelFile});
    }
    params.*row.member = _entry(row, paths, engine);
  }
}

void _initializeFeatureThresholdsFilePaths(std::string const& base) {
  std::lock_guard lock(InitializationParams::mutex());
  InitializationParams& params = InitializationParams::getInstance();
  params.sceneEmbeddingExtractorThresholdsFile = base + "SceneEmbeddingExtractor/thresholds.xml";
  params.colorHistogramExtractorThresholdsFile = base + "ColorHistogramExtractor/thresholds.xml";
  params.faceIdentityExtractorThresholdsFile = base + "FaceIdentityExtractor/thresholds.xml";
  params.faceIdentityExtractorZkThresholdsFile = base + "FaceIdentityExtractor/thresholds_zk.xml";
}

}  // namespace qor::tessiv::api::initialization

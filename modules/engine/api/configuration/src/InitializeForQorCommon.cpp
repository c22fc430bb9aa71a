/*
 * Builds the text parameters of every built-in neural network and stores them, with the
 * feature-threshold file paths, in the InitializationParams singleton. _getNeuralNetPaths turns a
 * resource base folder and an inference engine into a map from network name to its parameter,
 * model and, for the face classifier, label file. _initializeNeuralNetParameter then goes through
 * kParameterRows, checks the file keys each row needs, and has _entry turn the row and its files
 * into a NetworkEntry, which it writes through the row's member pointer while holding
 * InitializationParams::mutex(). Thread and stream counts come from nParallelUnits, which is
 * computed once from the usable processors. For shared networks they are also capped by
 * largePassInstances(), which reads an environment variable on each call. An unknown engine, a
 * missing network or a missing file key throws TessivException with INVALID_ARGUMENT.
 */
#include "qor/tessiv/configuration/InitializeForQorCommon.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "qor/independent/Processors.hpp"
#include "qor/tessiv/configuration/InitializationParams.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::api::initialization {

using error_handling::StatusCodes;
using error_handling::TessivException;

// Computed once during static initialization, leaving one processor free when more than two are
// usable: 8 usable processors give 7, 3 give 2, and 2, 1 or 0 give 1. _entry writes it as
// NUM_THREADS or NUM_STREAMS, and largePassInstances returns it when the variable is "0".
unsigned const nParallelUnits = [] {
  unsigned const threads = independent::usableProcessors();
  return threads > 2 ? threads - 1 : 1U;
}();

// Reads the variable again on each call, so every _entry sees the current environment. An unset or
// empty variable gives kLargePassInstances.
unsigned largePassInstances() {
  char const* const bound = std::getenv(kLargePassInstancesVariable);
  if (bound == nullptr || *bound == '\0') return kLargePassInstances;
  char* end = nullptr;
  unsigned long const value = std::strtoul(bound, &end, 10);
  // A '\0' at end means strtoul consumed the whole text, so "12abc" falls back to
  // kLargePassInstances. The '-' test is there because strtoul accepts a minus sign and wraps the
  // value.
  if (*end != '\0' || bound[0] == '-') return kLargePassInstances;
  // "0" gives nParallelUnits and "6" gives 6. "8000" gives 4096, and so does a number too large
  // for unsigned long, for which strtoul returns ULONG_MAX.
  return value == 0 ? nParallelUnits : static_cast<unsigned>(std::min<unsigned long>(value, 4096));
}

namespace {

// clang-format off
constexpr char kUnknownEngine[]    = "inference engine unknown";
constexpr char kMissingPathsFor[]  = "InitializeForQor: missing paths for ";
constexpr char kMissingPath[]      = "InitializeForQor: missing path ";

// These three names serve both as keys of each network's file map in NeuralNetPaths and as
// parameter names in _entry's output, so one spelling has to serve both uses.
constexpr char kParameterFile[]    = "PARAMETER_FILE";
constexpr char kModelFile[]        = "MODEL_FILE";
constexpr char kLabelFile[]        = "LABEL_FILE";
// clang-format on

std::string _quoted(std::string const& text) { return "\"" + text + "\""; }

// Only the folder, stem and postfix go through this in _filePath. The base and the face
// classifier's label path are joined as given, so a backslash in them stays.
std::string _slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// The base is joined with no separator, so it must end in one. For example, base "/res/", folder
// "AppealTagger", stem "aesthetics_classifier" and postfix "onnx.onnx" give
// "/res/AppealTagger/aesthetics_classifier_onnx.onnx".
std::string _filePath(std::string const& base, std::string const& folder, std::string const& stem,
                      std::string const& postfix) {
  return base + _slashes(folder + "/" + stem + "_" + postfix);
}

// Where each file-bearing network keeps its files (the resource folder's
// first level is the plug-in that uses it).
struct PathRow {
  // The key under which _getNeuralNetPaths stores this network's files; ParameterRow::paths refers
  // back to it.
  char const* network;
  // Relative to the base folder and may name sub-folders.
  char const* folder;
  // The file name up to the "_<postfix>" that _getNeuralNetPostfixs supplies per engine.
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

// How many instances a network keeps, and how many threads each runs.
enum class Instances {
  // One single-threaded instance per parallel unit.
  PER_UNIT,
  // One instance of nParallelUnits threads.
  ONE,
  // largePassInstances() single-threaded instances at most, which the
  // analysis threads share: each instance holds a copy of the weights and
  // keeps the layer outputs of its last pass (about 300 MiB for the face
  // detector's 1280-pixel pass, 90 for the scene detector, 30 for the face
  // identity and classifier networks), so one per thread would grow the
  // process by that much per thread.
  SHARED,
};

// One network entry of the parameter table. `size` is the input width and
// height ("" for none), `sizeOtherEngines` the size for intel and
// onnxruntime where it differs.
struct ParameterRow {
  // The name given to the NetworkEntry. It may differ from paths: faceIdentifierEfficientNet reads
  // the faceIdentifier files, and largeFaceDetector reads the faceDetector files.
  char const* network;
  // The InitializationParams field that _initializeNeuralNetParameter assigns this row's entry to.
  NetworkEntry InitializationParams::*member;
  char const* paths;
  // For engines other than CORE_ML the row is skipped. For CORE_ML its files are not checked
  // again; see _initializeNeuralNetParameter.
  bool coreMlOnly;
  // Adds LABEL_FILE to the keys _checkPaths requires.
  bool labelFile;
  // An empty string means no RESIZE_METHOD parameter is emitted. The same holds for size and the
  // two image dimensions.
  char const* resize;
  char const* size;
  char const* sizeOtherEngines;
  // Up to two extra key/value parameters. A {} initializer leaves both keys null, and _entry skips
  // null keys, so only sceneEmbeddingExtractor adds any.
  std::array<std::pair<char const*, char const*>, 2> extra;
  Instances instances;
};
using P = InitializationParams;
// One-letter aliases so that each table row fits on one line.
constexpr Instances U = Instances::PER_UNIT;
constexpr Instances O = Instances::ONE;
constexpr Instances S = Instances::SHARED;
// clang-format off
ParameterRow const kParameterRows[] = {
  {"aestheticsClassifier",                 &P::aestheticsClassifierParameters,                 "aestheticsClassifier",                 false, false, "",     "",     nullptr, {}, U},
  {"faceDetector",                         &P::faceDetectorParameters,                         "faceDetector",                         false, false, "FILL", "1280", "-1",    {}, S},
  {"largeFaceDetector",                    &P::largeFaceDetectorParameters,                    "faceDetector",                         true,  false, "FILL", "320",  nullptr, {}, S},
  {"faceVerifier",                         &P::faceVerifierParameters,                         "faceVerifier",                         false, false, "FILL", "128",  nullptr, {}, U},
  {"faceClassifier",                       &P::faceClassifierParameters,                       "faceClassifier",                       false, true,  "FILL", "224",  nullptr, {}, S},
  {"faceIdentifierEfficientNet",           &P::faceIdentifierEfficientNetParameters,           "faceIdentifier",                       false, false, "FILL", "260",  nullptr, {}, S},
  {"faceIdentifierResNet",                 &P::faceIdentifierResNetParameters,                 "faceIdentifierResNet",                 false, false, "FILL", "224",  nullptr, {}, S},
  {"smallFaceFocusClassifier",             &P::smallFaceFocusClassifierParameters,             "smallFaceFocusClassifier",             false, false, "FILL", "180",  nullptr, {}, U},
  {"sceneEmbeddingExtractor",              &P::sceneEmbeddingExtractorParameters,              "sceneEmbeddingExtractor",              false, false, "",     "224",  nullptr,
      {{{"FEATURE_SIZE_BEFORE_PCA", "1024"}, {"USED_LAYER_FEATURE_EXTRACTOR", "feature_vector"}}}, U},
  {"promptEncoder",                        &P::promptEncoderParameters,                        "promptEncoder",                        false, false, "",     "",     nullptr, {}, O},
  {"semanticGlobalClassifiers",            &P::semanticGlobalClassifiersParameters,            "semanticGlobalClassifiers",            false, false, "",     "",     nullptr, {}, U},
  {"semanticLocalClassifiers",             &P::semanticLocalClassifiersParameters,             "semanticLocalClassifiers",             false, false, "",     "",     nullptr, {}, U},
  {"semanticDetectorClassifiers",          &P::semanticDetectorClassifiersParameters,          "semanticDetectorClassifiers",          false, false, "",     "",     nullptr, {}, U},
  {"semanticBirdClassifiers",              &P::semanticBirdClassifiersParameters,              "semanticBirdClassifiers",              false, false, "",     "",     nullptr, {}, U},
  {"semanticPeopleClassifiers",            &P::semanticPeopleClassifiersParameters,            "semanticPeopleClassifiers",            false, false, "",     "",     nullptr, {}, U},
  {"semanticDetector",                     &P::semanticDetectorParameters,                     "semanticDetector",                     false, false, "",     "640",  nullptr, {}, S},
  {"semanticSpecializedPeopleClassifiers", &P::semanticSpecializedPeopleClassifiersParameters, "semanticSpecializedPeopleClassifiers", false, false, "",     "224",  nullptr, {}, U},
};
// clang-format on

NetworkEntry _entry(ParameterRow const& row, NeuralNetPaths const& paths, InferenceEngine engine) {
  // at() throws std::out_of_range for a missing key. For rows that are not coreMlOnly, _checkPaths
  // has already turned that case into a TessivException.
  std::map<std::string, std::string> const& files = paths.at(row.paths);
  ApiInitializer::NetworkParameters parameters{
      {"INFERENCE_ENGINE", inferenceEngineName(engine)},
      {kParameterFile, files.at(kParameterFile)},
      {kModelFile, files.at(kModelFile)},
  };
  // A label file found in the map is passed on whether or not the row sets labelFile.
  if (auto const label = files.find(kLabelFile); label != files.end()) {
    parameters.emplace(kLabelFile, label->second);
  }
  if (*row.resize != '\0') parameters.emplace("RESIZE_METHOD", row.resize);
  if (*row.size != '\0') {
    // For faceDetector, CORE_ML gets "1280" while intel and onnxruntime get "-1". Rows with a null
    // sizeOtherEngines use size for every engine. Width and height are always set to the same
    // value.
    char const* size = engine != InferenceEngine::CORE_ML && row.sizeOtherEngines != nullptr
                           ? row.sizeOtherEngines
                           : row.size;
    parameters.emplace("IMAGE_WIDTH", size);
    parameters.emplace("IMAGE_HEIGHT", size);
  }
  for (auto const& [key, value] : row.extra) {
    if (key != nullptr) parameters.emplace(key, value);
  }
  // With nParallelUnits 7 and largePassInstances() 4, a PER_UNIT row gives NUM_THREADS "1" and
  // NUM_STREAMS "7", ONE gives "7" and "1", and SHARED gives "1" and "4". A largePassInstances()
  // of 16 would still give SHARED "7".
  std::string const units = std::to_string(nParallelUnits);
  std::string const shared = std::to_string(std::min(nParallelUnits, largePassInstances()));
  bool const one = row.instances == Instances::ONE;
  parameters.emplace("NUM_THREADS", one ? units : "1");
  parameters.emplace("NUM_STREAMS", one                                  ? "1"
                                    : row.instances == Instances::SHARED ? shared
                                                                         : units);
  return {row.network, std::move(parameters)};
}

}  // namespace

// There is no default case: any value other than the three named enumerators leaves the switch and
// reaches the throw.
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

// The first string is the parameter-file postfix and the second the model-file postfix. Only INTEL
// has a parameter file, so the other engines give "" first.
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

// The postfix is looked up before the engine test, so an unknown engine throws here instead of
// yielding an empty path. Every engine other than INTEL gets "", which the parameter_file handler
// in NeuralNetSettings accepts without checking that the file exists.
std::string getParameterFilePath(InferenceEngine const& engine, std::string const& base,
                                 std::string const& folder, std::string const& stem) {
  std::string const postfix = _getNeuralNetPostfixs(engine).first;
  if (engine != InferenceEngine::INTEL) return {};
  return _filePath(base, folder, stem, postfix);
}

// Keys are checked in the order given, and the first gap throws. For example, the result can be
// InitializeForQor: missing paths for "promptEncoder", or InitializeForQor: missing path
// "LABEL_FILE" for "faceClassifier".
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

// Makes one entry per PathRow, so largeFaceDetector and faceIdentifierEfficientNet get no entry of
// their own. Only faceClassifier gets a LABEL_FILE.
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
  // Called only for its throw, so an unknown engine fails before the lock is taken and before any
  // field is written.
  inferenceEngineName(engine);
  // The lock is held across every row. If a later check throws, the rows assigned before it keep
  // their new entries.
  std::lock_guard lock(InitializationParams::mutex());
  InitializationParams& params = InitializationParams::getInstance();
  for (ParameterRow const& row : kParameterRows) {
    // largeFaceDetector has to stay directly after faceDetector in kParameterRows, because its
    // files are checked only by that row. On other engines its field is left as it was.
    if (row.coreMlOnly) {
      // Shares the files of the network just verified before it.
      if (engine != InferenceEngine::CORE_ML) continue;
    } else if (row.labelFile) {
      _checkPaths(paths, row.paths, {kParameterFile, kModelFile, kLabelFile});
    } else {
      _checkPaths(paths, row.paths, {kParameterFile, kModelFile});
    }
    // Assigns through the row's pointer to member, for example &P::faceDetectorParameters, so a
    // new network needs only a new row.
    params.*row.member = _entry(row, paths, engine);
  }
}

// Only joins base with fixed relative names; nothing here checks that the files exist.
void _initializeFeatureThresholdsFilePaths(std::string const& base) {
  std::lock_guard lock(InitializationParams::mutex());
  InitializationParams& params = InitializationParams::getInstance();
  params.sceneEmbeddingExtractorThresholdsFile = base + "SceneEmbeddingExtractor/thresholds.xml";
  params.colorHistogramExtractorThresholdsFile = base + "ColorHistogramExtractor/thresholds.xml";
  params.faceIdentityExtractorThresholdsFile = base + "FaceIdentityExtractor/thresholds.xml";
  params.faceIdentityExtractorZkThresholdsFile = base + "FaceIdentityExtractor/thresholds_zk.xml";
}

}  // namespace qor::tessiv::api::initialization

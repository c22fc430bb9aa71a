#pragma once

// The tables every edition builder shares: the naming rule of network files,
// the network path table, the network parameter table and the thresholds file
// paths, the last two kept in InitializationParams.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "qor/tessiv/configuration/ApiInitializer.hpp"

namespace qor::tessiv::api::initialization {

// Network name to file key ("PARAMETER_FILE", "MODEL_FILE", "LABEL_FILE") to
// path.
using NeuralNetPaths = std::map<std::string, std::map<std::string, std::string>>;

// Number of instances each network keeps for parallel use: the processors
// this process may run on less one, at least 1 (also when the platform
// reports no count). Computed once when the library is loaded.
extern unsigned const nParallelUnits;

// The networks whose instances are large (the face detector's two passes, the
// scene detector, face identity and classifier: weights, and the layer
// outputs an instance keeps from its last pass until it goes idle) keep at
// most this many instances, which the analysis threads share through the
// network's pool instead of one instance each.
// kLargePassInstances, or the number in the environment variable
// QOR_LARGE_PASS_INSTANCES when it holds one (0: one per parallel unit, as
// the other networks), read each time the network table is built.
inline constexpr unsigned kLargePassInstances = 3;
inline constexpr char kLargePassInstancesVariable[] = "QOR_LARGE_PASS_INSTANCES";
unsigned largePassInstances();

// The engine's name in network entries: "intel", "core-ml", "onnxruntime".
// Throws TessivException 100 "inference engine unknown" for another value.
std::string inferenceEngineName(InferenceEngine engine);

// (definition-file postfix, model-file postfix) of `engine`: intel
// ("intel.xml", "intel.bin"), core-ml ("", "coreml.mlmodel"), onnxruntime
// ("", "onnx.onnx"). Throws TessivException 100 "inference engine unknown"
// for another value.
std::pair<std::string, std::string> _getNeuralNetPostfixs(InferenceEngine engine);

// `base` followed directly by folder + "/" + stem + "_" + the model-file
// postfix, with every backslash of that relative part turned into "/"
// (`base` is left as given). Throws as _getNeuralNetPostfixs.
std::string getModelFilePath(InferenceEngine const& engine, std::string const& base,
                             std::string const& folder, std::string const& stem);

// The same with the definition-file postfix for intel; the empty text for the
// other two engines. Throws as _getNeuralNetPostfixs, also for those.
std::string getParameterFilePath(InferenceEngine const& engine, std::string const& base,
                                 std::string const& folder, std::string const& stem);

// Returns when `paths` holds `network` with every key of `keys` (an empty
// path counts); otherwise throws TessivException 100
// `InitializeForQor: missing paths for "<network>"` or
// `InitializeForQor: missing path "<first missing key>" for "<network>"`.
void _checkPaths(NeuralNetPaths const& paths, std::string const& network,
                 std::vector<std::string> const& keys);

// The files of the 16 file-bearing networks under `base` for `engine`; only
// names paths, checks no file. Throws as _getNeuralNetPostfixs.
NeuralNetPaths _getNeuralNetPaths(std::string const& base, InferenceEngine engine);

// Rebuilds the 17 network entries of InitializationParams from `paths`
// (largeFaceDetector for core-ml only; otherwise its entry stays as it was).
// An unknown engine throws before anything is written; a network or key
// missing from `paths` throws _checkPaths' exception, the entries made before
// it keeping their new values. Holds InitializationParams::mutex().
void _initializeNeuralNetParameter(NeuralNetPaths const& paths, InferenceEngine engine);

// Sets the four thresholds paths of InitializationParams to `base` followed
// by "SceneEmbeddingExtractor/thresholds.xml",
// "ColorHistogramExtractor/thresholds.xml",
// "FaceIdentityExtractor/thresholds.xml" and
// "FaceIdentityExtractor/thresholds_zk.xml". Never fails (but for memory).
// Holds InitializationParams::mutex().
void _initializeFeatureThresholdsFilePaths(std::string const& base);

}  // namespace qor::tessiv::api::initialization

#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "qor/neural_net_interface/Export.hpp"
#include "qor/neural_net_interface/platform/FeatureProvider.hpp"
#include "qor/neural_net_interface/platform/ModelDescription.hpp"
#include "qor/neural_net_interface/platform/PlatformError.hpp"

namespace qor::neural_net_interface::platform {

// Which compute units a model may use. This layer always computes on the CPU;
// the setting is kept so that configurations mean what they say.
enum class ComputeUnits : long {
  CPUOnly = 0,
  CPUAndGPU = 1,
  All = 2,
};

struct ModelConfiguration {
  ComputeUnits computeUnits = ComputeUnits::All;
};

struct PredictionOptions {};

// A loaded model: one ONNX network run by OpenCV's dnn module.
//
// A model file holds an ONNX model whatever its name. "Compiling" it checks
// that the network can be loaded and that every output is reachable, and
// writes a compiled bundle: a folder holding the model ("model.onnx"). A model
// loads from a bundle folder or straight from a model file.
//
// The inputs and outputs come from the ONNX graph: an ONNX tensor becomes a
// multi-array feature (float and double as Float32, Float16 and Double; every
// integer type as Int32, as the runtime's converters narrow them), a dimension
// without a fixed size gets an unbounded size range, a tensor whose shape the
// graph does not state gets a constraint without shape.
//
// Predictions on one model are serialised by its own mutex: OpenCV's network
// object must not run in two threads at once. Loading is independent per
// model object.
class QOR_NEURAL_NET_INTERFACE_API Model {
 public:
  // Returns the path of a fresh bundle folder inside the system temporary
  // directory, or an empty text and `error` when the file cannot be read or
  // is not a model this layer can run.
  static std::string compileModelAtURL(const std::string& modelPath, std::optional<Error>& error);

  // Loads a bundle folder or a model file; nullptr and `error` on failure.
  static std::shared_ptr<Model> modelWithContentsOfURL(const std::string& compiledPath,
                                                       const ModelConfiguration& configuration,
                                                       std::optional<Error>& error);

  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  const ModelDescription& modelDescription() const;
  const ModelConfiguration& configuration() const;

  // Runs the model. Every input of the model must have a value in `input`
  // (multi-arrays of the model's rank whose fixed dimensions match; images
  // become a (1, channels, rows, cols) float array). Returns every output as
  // a dense multi-array of the output's element type, or nullptr and `error`
  // (code ErrorCode::ModelFileChanged when the network is to be read from
  // its file, which no longer holds the bytes it was read from).
  std::shared_ptr<FeatureProvider> predictionFromFeatures(const FeatureProvider& input,
                                                          const PredictionOptions& options,
                                                          std::optional<Error>& error);

  // Gives back the memory of the networks idle for at least `idleFor`: none
  // running a pass now, and none ended within `idleFor` (or, for one that
  // has not run, since its load). Of the networks read from one file, the
  // one whose pass ended last keeps its weights (a network running a pass
  // counts as the latest; of networks that have not run, the one loaded
  // first): when idle and it has run since it was last read, it is read
  // again from the file, which drops the layer outputs its passes left
  // allocated. Every other idle network of the file drops its weights with
  // those outputs and reads the file again at its next pass. A network whose
  // file no longer holds the bytes it was read from keeps everything (a file
  // whose time stamp alone changed, its bytes still those of the network's
  // digest, counts as unchanged). Returns how many were read again or
  // dropped. A thread of this layer does this every half minute for
  // networks idle for two minutes.
  static std::size_t releaseIdleNetworks(std::chrono::steady_clock::duration idleFor);

  // The loaded network; opaque outside this layer's sources.
  struct Impl;

 private:
  explicit Model(std::shared_ptr<Impl> impl);

  std::shared_ptr<Impl> impl_;
};

// The system temporary directory: the first of TMPDIR, TMP, TEMP and TEMPDIR
// that is set and not empty, else "/tmp".
QOR_NEURAL_NET_INTERFACE_API std::string systemTemporaryDirectory();

// The name of the model file inside a compiled bundle folder.
inline constexpr const char* kBundleModelFileName = "model.onnx";

}  // namespace qor::neural_net_interface::platform

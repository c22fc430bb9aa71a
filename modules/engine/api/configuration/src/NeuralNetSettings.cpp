// Step 17 of the settings transfer: the text parameters of every network
// become typed network parameters; then which plug-in may use which networks
// and which network serves which task.

#include <functional>
#include <map>
#include <stdexcept>

#include <boost/optional.hpp>

#include "InitializerTexts.hpp"
#include "TransferSteps.hpp"
#include "qor/independent/Ascii.hpp"
#include "qor/independent/Processors.hpp"

namespace qor::tessiv::utility::transfer {

namespace {

using algorithms::misc::ColorSpace;
using algorithms::misc::NeuralNetworkParameters;
using algorithms::misc::ResizeMethod;
using neural_net_interface::InferenceEngine;

// One network's parameters while its map is read.
struct Values : algorithms::misc::NeuralNetworkParameterDraft {
  // Holds a reference to the name, which has to outlive this object; _parameters passes the
  // caller's network name, which does.
  explicit Values(std::string const& name) : network(name) {}

  std::string const& network;

  // Prefixes every detail with the network name through networkFailed.
  [[noreturn]] void fail(std::string_view detail) const {
    throw std::runtime_error(texts::networkFailed(network, detail));
  }
};

// Integers are read as std::stoi reads them; its errors pass on.
int _integer(std::string const& value) { return std::stoi(value); }

// A negative count asks for one per processor this process may use.
unsigned _count(std::string const& value) {
  // "-1" gives the number of usable processors, or 1 if that count is 0. "0" stays 0 and still
  // counts as set for the required-field checks.
  int const number = _integer(value);
  if (number >= 0) return static_cast<unsigned>(number);
  return std::max(1U, independent::usableProcessors());
}

unsigned _positive(Values const& v, std::string const& value, std::string_view text) {
  // "0" or "-3" fail with the given text, wrapped with the network name, and "12" gives 12.
  int const number = _integer(value);
  if (number <= 0) v.fail(text);
  return static_cast<unsigned>(number);
}

using Handler = std::function<void(Values&, std::string const&)>;

// clang-format off
std::map<std::string, Handler, std::less<>> const kHandlers = {
  {"inference_engine", [](Values& v, std::string const& s) { v.inferenceEngine = neural_net_interface::inferenceEngineFromString(s); }},
  {"parameter_file",   [](Values& v, std::string const& s) {
     // An empty path skips the existence check. This matches the empty PARAMETER_FILE that
     // InitializeForQorCommon emits for engines other than INTEL.
     v.definitionFile = s;
     if (!s.empty() && !exists(s)) {
       throw std::runtime_error(texts::parameterFileMissing(v.network, s));
     }
   }},
  {"model_file",       [](Values& v, std::string const& s) {
     // Unlike parameter_file, an empty path is also checked for existence here.
     v.modelFile = s;
     if (!exists(s)) {
       throw std::runtime_error(texts::modelFileMissing(v.network, s));
     }
   }},
  {"resize_method",    [](Values& v, std::string const& s) {
     // Lower-casing the value lets the "FILL" from the parameter table match "fill".
     std::string const word = independent::toLowerAscii(s);
     if (word == "squash")    v.resizeMethod = ResizeMethod::SQUASH;
     else if (word == "fill") v.resizeMethod = ResizeMethod::FILL;
     else v.fail(texts::unsupportedResize(word));
   }},
  {"color_space",      [](Values& v, std::string const& s) {
     std::string const word = independent::toLowerAscii(s);
     if (word == "bgr")       v.colorSpace = ColorSpace::BGR;
     else if (word == "rgb")  v.colorSpace = ColorSpace::RGB;
     else if (word == "gray") v.colorSpace = ColorSpace::GRAY;
     else v.fail(texts::unsupportedColorSpace(word));
   }},
  {"num_threads",             [](Values& v, std::string const& s) { v.numThreads = _count(s); }},
  {"num_streams",             [](Values& v, std::string const& s) { v.numStreams = _count(s); }},
  {"image_width",             [](Values& v, std::string const& s) { v.imageWidth = _integer(s); }},
  {"image_height",            [](Values& v, std::string const& s) { v.imageHeight = _integer(s); }},
  {"rejection_class_index",   [](Values& v, std::string const& s) { v.rejectionClassIndex = _integer(s); }},
  {"batch_size",              [](Values& v, std::string const& s) { v.batchSize = _positive(v, s, texts::kBadBatchSize); }},
  {"feature_size_before_pca", [](Values& v, std::string const& s) { v.featureSizeBeforePca = _positive(v, s, texts::kBadSizeBeforePca); }},
  {"feature_size_after_pca",  [](Values& v, std::string const& s) { v.featureSizeAfterPca = _positive(v, s, texts::kBadSizeAfterPca); }},
  {"label_file",       [](Values& v, std::string const& s) {
     // Failures go through fail and so carry the network prefix, unlike the parameter, model and
     // PCA file checks.
     v.labelFile = s;
     if (!exists(s)) v.fail(texts::labelFileMissing(s));
   }},
  {"pca_file",         [](Values& v, std::string const& s) {
     v.pcaFile = s;
     if (!exists(s)) throw std::runtime_error(texts::pcaFileMissing(s));
   }},
  {"used_layer_tagger",            [](Values& v, std::string const& s) { v.usedLayerTagger = s; }},
  {"used_layer_feature_extractor", [](Values& v, std::string const& s) { v.usedLayerFeatureExtractor = s; }},
};
// clang-format on

NeuralNetworkParameters _parameters(std::string const& network,
                                    api::ApiInitializer::NetworkParameters const& map) {
  Values v(network);
  for (auto const& [key, value] : map) {
    // Keys are lower-cased, so "INFERENCE_ENGINE", "PARAMETER_FILE" and "NUM_STREAMS" as written
    // by InitializeForQorCommon find their handlers.
    std::string const lowered = independent::toLowerAscii(key);
    auto const handler = kHandlers.find(lowered);
    // fail never returns, so handler is not dereferenced at end().
    if (handler == kHandlers.end()) v.fail(texts::unknownElement(lowered));
    handler->second(v, value);
  }
  auto const required = [&](char const* field) { v.fail(texts::requiredField(field)); };
  if (!v.numThreads) required("num_threads");
  if (!v.numStreams) required("num_streams");
  // Only CORE_ML may leave out parameter_file, and then it becomes an empty path. For every other
  // engine, a missing parameter_file fails as required.
  if (!v.definitionFile) {
    if (v.inferenceEngine != InferenceEngine::CORE_ML) required("parameter_file");
    v.definitionFile = std::string();
  }
  if (!v.modelFile) required("model_file");
  return NeuralNetworkParameters(v.inferenceEngine, *v.definitionFile, *v.modelFile, v.resizeMethod,
                                 v.colorSpace, *v.numThreads, *v.numStreams, v.imageWidth,
                                 v.imageHeight, v.batchSize, v.labelFile, v.rejectionClassIndex,
                                 v.pcaFile, v.featureSizeBeforePca, v.featureSizeAfterPca,
                                 v.usedLayerTagger, v.usedLayerFeatureExtractor);
}

}  // namespace

void transferNeuralNetSettings(api::ApiInitializer const& settings,
                               Configuration::Settings& staging) {
  Configuration::Names defined;
  // All networks are parsed before any assignment is checked, so an assignment may name a network
  // listed after it.
  for (auto const& [network, map] : settings.neuralNetParameter()) {
    staging.neuralNetParameter.emplace(network, _parameters(network, map));
    defined.push_back(network);
  }

  // Each plug-in must be declared in staging, and each of its networks must be among those just
  // parsed; only then is the whole assignment table copied.
  for (auto const& [plugin, networks] : settings.neuralNetAssignments()) {
    if (!declaredPlugin(plugin, staging)) fail(texts::assignmentPluginUnknown(plugin));
    for (std::string const& network : networks) {
      if (!declared(network, defined)) {
        fail(texts::assignmentNetworkUnknown(plugin, network));
      }
    }
  }
  staging.neuralNetAssignments = settings.neuralNetAssignments();

  staging.neuralNetTasks = settings.neuralNetTasks();
  // Every task must name a parsed network. For example, "faceDetector" with no parameters gives
  // "Configuration contains neural net task with unknown neural net:faceDetector".
  for (auto const& [task, network] : staging.neuralNetTasks) {
    if (!staging.neuralNetParameter.contains(network))
      fail(std::string(texts::kTaskUnknownNetwork) + network);
  }
  for (auto const& [task, network] : staging.neuralNetTasks) {
    // The task's element must also have an assignment list that contains the network. Otherwise
    // the element fails with taskUnassigned, or the network fails with the unknown-network text.
    auto const assigned = staging.neuralNetAssignments.find(task.first);
    if (assigned == staging.neuralNetAssignments.end()) {
      fail(texts::taskUnassigned(task.first));
    }
    if (!assigned->second.contains(network))
      fail(std::string(texts::kTaskUnknownNetwork) + network);
  }
}

}  // namespace qor::tessiv::utility::transfer

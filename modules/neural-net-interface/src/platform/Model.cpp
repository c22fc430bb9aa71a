#include "qor/neural_net_interface/platform/Model.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "MultiArrayConversion.hpp"
#include "OnnxGraphReader.hpp"

namespace qor::neural_net_interface::platform {

namespace fs = std::filesystem;

struct Model::Impl {
  ModelConfiguration configuration;
  ModelDescription description;
  std::vector<std::string> outputNames;  // in the graph's order
  cv::dnn::Net net;
  // The input blobs of the last forward pass, one per input in the order of
  // the input descriptions: the next pass with inputs of the same shapes
  // converts into the same memory instead of allocating afresh.
  std::vector<cv::Mat> inputBlobs;
  std::mutex mutex;  // one forward pass at a time on `net`, and `inputBlobs`
};

namespace {

bool _readFile(const std::string& path, std::string& bytes, std::optional<Error>& error) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    error = Error{"cannot open the model file " + path + ": " + std::strerror(errno)};
    return false;
  }
  // One read of the whole file: copying a model of a few hundred megabytes
  // character by character into a growing string took seconds of every
  // start.
  stream.seekg(0, std::ios::end);
  const std::streamoff size = stream.tellg();
  stream.seekg(0, std::ios::beg);
  if (size >= 0 && stream) {
    bytes.resize(static_cast<std::size_t>(size));
    stream.read(bytes.data(), static_cast<std::streamsize>(size));
    if (stream.gcount() != static_cast<std::streamsize>(size)) {
      error = Error{"cannot read the model file " + path};
      return false;
    }
    return true;
  }
  stream.clear();
  bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  if (stream.bad()) {
    error = Error{"cannot read the model file " + path};
    return false;
  }
  return true;
}

// Parses and loads a serialised model into `impl`; false and `error` when the
// bytes are no model this layer can run.
bool _loadNetwork(const std::string& bytes, Model::Impl& impl, std::optional<Error>& error) {
  OnnxGraphInfo graph;
  try {
    graph = readOnnxGraph(bytes);
  } catch (const std::exception& e) {
    error = Error{std::string("the file is not an ONNX model: ") + e.what()};
    return false;
  }
  try {
    impl.net = cv::dnn::readNetFromONNX(bytes.data(), bytes.size());
    impl.net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    impl.net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
  } catch (const cv::Exception& e) {
    error = Error{"OpenCV cannot load the network: " + e.err};
    return false;
  }
  for (const auto& output : graph.outputs) {
    if (impl.net.getLayerId(output.name) < 0) {
      error = Error{"the output " + output.name + " is not produced by any layer"};
      return false;
    }
    impl.outputNames.push_back(output.name);
  }
  impl.description = describeOnnxGraph(graph);
  return true;
}

// Puts one input value into the network through `blob` (converted in place
// when its shape fits), or says why it cannot.
bool _setInput(cv::dnn::Net& net, const FeatureDescription& description, const FeatureValue& value,
               cv::Mat& blob, std::optional<Error>& error) {
  if (description.type != FeatureType::MultiArray) {
    error = Error{"the model input " + description.name + " takes no numbers"};
    return false;
  }
  switch (value.type()) {
    case FeatureType::MultiArray:
      multiArrayToBlob(*value.multiArrayValue(), blob);
      break;
    case FeatureType::Image: {
      const cv::Mat image = value.imageBufferValue();
      if (image.empty() || image.depth() != CV_8U || image.channels() == 2 ||
          image.channels() > 4) {
        error = Error{"the image for " + description.name +
                      " must be an 8-bit image of 1, 3 or 4 channels"};
        return false;
      }
      cv::dnn::blobFromImage(image, blob);
      break;
    }
    default:
      error = Error{"the feature " + description.name + " has a type the model cannot take"};
      return false;
  }
  std::string problem;
  if (!blobFitsConstraint(blob, description, problem)) {
    error = Error{problem};
    return false;
  }
  net.setInput(blob, description.name);
  return true;
}

}  // namespace

Model::Model(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Model::~Model() = default;

const ModelDescription& Model::modelDescription() const { return impl_->description; }

const ModelConfiguration& Model::configuration() const { return impl_->configuration; }

std::string Model::compileModelAtURL(const std::string& modelPath, std::optional<Error>& error) {
  std::string bytes;
  if (!_readFile(modelPath, bytes, error)) {
    return {};
  }
  Impl check;
  if (!_loadNetwork(bytes, check, error)) {
    return {};
  }
  std::string pattern = systemTemporaryDirectory() + "/qor_compiled_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    error = Error{"cannot create a folder for the compiled model: " +
                  std::string(std::strerror(errno))};
    return {};
  }
  const fs::path bundle(pattern);
  std::ofstream stream(bundle / kBundleModelFileName, std::ios::binary);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  stream.close();
  if (!stream) {
    std::error_code ignored;
    fs::remove_all(bundle, ignored);
    error = Error{"cannot write the compiled model into " + bundle.string()};
    return {};
  }
  return bundle.string();
}

std::shared_ptr<Model> Model::modelWithContentsOfURL(const std::string& compiledPath,
                                                     const ModelConfiguration& configuration,
                                                     std::optional<Error>& error) {
  std::error_code code;
  const bool isBundle = fs::is_directory(compiledPath, code);
  const std::string modelPath =
      isBundle ? (fs::path(compiledPath) / kBundleModelFileName).string() : compiledPath;
  std::string bytes;
  if (!_readFile(modelPath, bytes, error)) {
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->configuration = configuration;
  if (!_loadNetwork(bytes, *impl, error)) {
    return nullptr;
  }
  return std::shared_ptr<Model>(new Model(std::move(impl)));
}

std::shared_ptr<FeatureProvider> Model::predictionFromFeatures(const FeatureProvider& input,
                                                               const PredictionOptions& /*options*/,
                                                               std::optional<Error>& error) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  try {
    impl_->inputBlobs.resize(impl_->description.inputDescriptionsByName.size());
    std::size_t slot = 0;
    for (const auto& [name, description] : impl_->description.inputDescriptionsByName) {
      const auto value = input.featureValueForName(name);
      if (!value) {
        error = Error{"the feature " + name + " is required but not specified"};
        return nullptr;
      }
      if (!_setInput(impl_->net, description, *value, impl_->inputBlobs[slot++], error)) {
        return nullptr;
      }
    }
    std::vector<std::vector<cv::Mat>> blobs;
    impl_->net.forward(blobs, impl_->outputNames);
    std::map<std::string, std::shared_ptr<FeatureValue>> outputs;
    for (std::size_t i = 0; i < impl_->outputNames.size(); ++i) {
      const auto& description =
          impl_->description.outputDescriptionsByName.at(impl_->outputNames[i]);
      if (blobs.at(i).empty()) {
        error = Error{"the network gave no value for " + description.name};
        return nullptr;
      }
      auto array = blobToMultiArray(blobs[i].front(), description);
      outputs[description.name] = FeatureValue::featureValueWithMultiArray(std::move(array));
    }
    return DictionaryFeatureProvider::initWithDictionary(std::move(outputs), error);
  } catch (const cv::Exception& e) {
    error = Error{"OpenCV: " + e.err};
  } catch (const std::exception& e) {
    error = Error{e.what()};
  }
  return nullptr;
}

std::string systemTemporaryDirectory() {
  for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      return value;
    }
  }
  return "/tmp";
}

}  // namespace qor::neural_net_interface::platform

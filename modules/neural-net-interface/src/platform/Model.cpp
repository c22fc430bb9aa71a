#include "qor/neural_net_interface/platform/Model.hpp"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "MultiArrayConversion.hpp"
#include "OnnxGraphReader.hpp"

namespace qor::neural_net_interface::platform {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// What tells a file's content apart without reading it.
struct FileStamp {
  std::uintmax_t size = 0;
  fs::file_time_type time;
  bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> _stampOf(const std::string& path) {
  std::error_code sizeError;
  std::error_code timeError;
  FileStamp stamp{fs::file_size(path, sizeError), fs::last_write_time(path, timeError)};
  if (sizeError || timeError) return std::nullopt;
  return stamp;
}

}  // namespace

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
  // The file the network was read from, as it was then: an idle network is
  // read from it again to give back the memory of its passes.
  std::string modelPath;
  FileStamp modelStamp;
  // Guarded by `mutex`. After its first pass the network keeps every
  // layer's output blobs for the next one: often far more memory than its
  // weights.
  Clock::time_point lastPass;
  bool holdsPassMemory = false;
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

// A network as OpenCV reads it, computing on the CPU.
cv::dnn::Net _readNetwork(const std::string& bytes) {
  cv::dnn::Net net = cv::dnn::readNetFromONNX(bytes.data(), bytes.size());
  net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
  net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
  return net;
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
    impl.net = _readNetwork(bytes);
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

// Reads an idle network afresh from its file, which drops the blobs of its
// passes; false (and the network kept) when the file is no longer the one it
// was read from. The caller holds the network's mutex.
bool _readAgain(Model::Impl& impl) {
  if (_stampOf(impl.modelPath) != impl.modelStamp) return false;
  std::string bytes;
  std::optional<Error> error;
  if (!_readFile(impl.modelPath, bytes, error) || bytes.size() != impl.modelStamp.size ||
      _stampOf(impl.modelPath) != impl.modelStamp) {
    return false;
  }
  try {
    impl.net = _readNetwork(bytes);
  } catch (const cv::Exception&) {
    return false;
  }
  impl.inputBlobs.clear();
  impl.holdsPassMemory = false;
  return true;
}

// The loaded networks, and one thread that now and then hands back the
// memory of those that have been idle for a while: a desktop process that
// analysed a batch of photos should not keep gigabytes of layer outputs
// until the next batch.
class IdleNetworks {
 public:
  static IdleNetworks& instance() {
    static IdleNetworks networks;
    return networks;
  }

  ~IdleNetworks() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (!thread_.joinable()) return;
    // A child forked after the thread started has no such thread to wait for.
    if (::getpid() == threadProcess_) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }

  void add(const std::shared_ptr<Model::Impl>& network) {
    std::lock_guard<std::mutex> lock(mutex_);
    networks_.push_back(network);
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { run(); });
    threadProcess_ = ::getpid();
  }

  std::size_t release(Clock::duration idleFor) {
    std::vector<std::shared_ptr<Model::Impl>> live;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::erase_if(networks_, [](const auto& network) { return network.expired(); });
      for (const auto& network : networks_) {
        if (auto locked = network.lock()) live.push_back(std::move(locked));
      }
    }
    std::size_t released = 0;
    const Clock::time_point now = Clock::now();
    for (const auto& network : live) {
      // Reading a network takes a while: the process may be ending.
      if (stopping_.load()) break;
      // A network in use now is not idle.
      std::unique_lock<std::mutex> lock(network->mutex, std::try_to_lock);
      if (!lock.owns_lock() || !network->holdsPassMemory || now - network->lastPass < idleFor) {
        continue;
      }
      if (_readAgain(*network)) ++released;
    }
    // The freed blobs below glibc's mmap threshold stay in its arenas
    // until trimmed.
    if (released > 0) ::malloc_trim(0);
    return released;
  }

 private:
  static constexpr auto kIdleTime = std::chrono::minutes(2);
  static constexpr auto kCheckPeriod = std::chrono::seconds(30);

  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, kCheckPeriod, [this] { return stopping_.load(); })) {
      lock.unlock();
      release(kIdleTime);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  // Set under mutex_ (for the wait) and read by a round without it.
  std::atomic<bool> stopping_{false};
  std::vector<std::weak_ptr<Model::Impl>> networks_;
  std::thread thread_;
  pid_t threadProcess_ = 0;
};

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

Model::Model(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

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
  const std::optional<FileStamp> before = _stampOf(modelPath);
  std::string bytes;
  if (!_readFile(modelPath, bytes, error)) {
    return nullptr;
  }
  auto impl = std::make_shared<Impl>();
  impl->configuration = configuration;
  if (!_loadNetwork(bytes, *impl, error)) {
    return nullptr;
  }
  // Only a network surely read from the file as it stands is read from it
  // again when idle.
  if (before && before->size == bytes.size() && _stampOf(modelPath) == before) {
    impl->modelPath = modelPath;
    impl->modelStamp = *before;
    IdleNetworks::instance().add(impl);
  }
  return std::shared_ptr<Model>(new Model(std::move(impl)));
}

std::size_t Model::releaseIdleNetworks(std::chrono::steady_clock::duration idleFor) {
  return IdleNetworks::instance().release(idleFor);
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
    impl_->holdsPassMemory = true;
    impl_->lastPass = Clock::now();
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

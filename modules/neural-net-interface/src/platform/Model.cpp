#include "qor/neural_net_interface/platform/Model.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <cryptopp/sha.h>
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "MultiArrayConversion.hpp"
#include "OnnxGraphReader.hpp"
#include "qor/independent/SweepThread.hpp"

namespace qor::neural_net_interface::platform {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Which file a descriptor reads, and what tells its content apart without
// reading it.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0;  // nanoseconds
  bool operator==(const FileStamp&) const = default;
  bool isSameFile(const FileStamp& other) const {
    return device == other.device && inode == other.inode;
  }
};

std::optional<FileStamp> _stampOf(int file) {
  struct stat status {};
  if (::fstat(file, &status) != 0) return std::nullopt;
  return FileStamp{status.st_dev, status.st_ino, status.st_size,
                   status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec};
}

// The SHA-256 of `bytes`: what tells a file rewritten with the same bytes
// (a touch, a backup restore, a sync tool) from one that changed.
std::string _digestOf(const std::string& bytes) {
  std::string digest(CryptoPP::SHA256::DIGESTSIZE, '\0');
  CryptoPP::SHA256().CalculateDigest(reinterpret_cast<CryptoPP::byte*>(digest.data()),
                                     reinterpret_cast<const CryptoPP::byte*>(bytes.data()),
                                     bytes.size());
  return digest;
}

}  // namespace

struct Model::Impl {
  ModelConfiguration configuration;
  ModelDescription description;
  std::vector<std::string> outputNames;  // in the graph's order
  cv::dnn::Net net;
  std::mutex mutex;  // one forward pass at a time on `net`
  // The file the network was read from, held open, its stamp then and the
  // digest of its bytes (-1 when it could not be told that the bytes read
  // are the file's). An idle network is read from it again, or dropped and
  // read again at its next pass; held open, the file stays readable when a
  // cleaner removes it or another copy replaces it. A file whose stamp
  // changed is read again only when it still holds the bytes of `digest`.
  int modelFile = -1;
  FileStamp modelStamp;
  std::string digest;
  // Guarded by `mutex`. After its first pass the network keeps every
  // layer's output blobs for the next one: often far more memory than its
  // weights. When the network was loaded, and when its last pass ended.
  Clock::time_point loaded = Clock::now();
  std::optional<Clock::time_point> lastPass;
  bool holdsPassMemory = false;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (modelFile >= 0) ::close(modelFile);
  }
};

namespace {

// The whole content of an open file, read from its start.
bool _readOpenFile(int file, std::string& bytes) {
  const std::optional<FileStamp> stamp = _stampOf(file);
  bytes.clear();
  bytes.resize(stamp ? static_cast<std::size_t>(stamp->size) : 0);
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) bytes.resize(std::max<std::size_t>(2 * bytes.size(), 1 << 16));
    const ssize_t got =
        ::pread(file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return true;
}

bool _readFile(const std::string& path, std::string& bytes, std::optional<Error>& error) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    error = Error{"cannot open the model file " + path + ": " + std::strerror(errno)};
    return false;
  }
  const bool read = _readOpenFile(file, bytes);
  ::close(file);
  if (!read) error = Error{"cannot read the model file " + path};
  return read;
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

// Reads the network's file as it stands into `bytes`: true when they are
// whole (the file did not change while it was read) and the bytes the
// network was read from. A file whose stamp alone changed (a touch, a backup
// restore or a sync tool that wrote the same bytes) holds them when their
// digest is the same, and from then on the network takes its new stamp as
// the file's. The caller holds the network's mutex.
bool _readCurrent(Model::Impl& impl, std::string& bytes) {
  if (impl.modelFile < 0) return false;
  const std::optional<FileStamp> before = _stampOf(impl.modelFile);
  if (!before || !before->isSameFile(impl.modelStamp) || !_readOpenFile(impl.modelFile, bytes) ||
      bytes.size() != static_cast<std::size_t>(before->size) ||
      _stampOf(impl.modelFile) != before) {
    return false;
  }
  if (*before == impl.modelStamp) return true;
  if (_digestOf(bytes) != impl.digest) return false;
  impl.modelStamp = *before;
  return true;
}

// Whether the network's file still holds the bytes it was read from. The
// caller holds the network's mutex.
bool _isReadable(Model::Impl& impl) {
  if (impl.modelFile < 0) return false;
  if (_stampOf(impl.modelFile) == impl.modelStamp) return true;
  std::string bytes;
  return _readCurrent(impl, bytes);
}

// Reads the network afresh from its file, which drops the blobs of its
// passes; false (and the network as it was) when the file no longer holds
// the bytes it was read from. The caller holds the network's mutex.
bool _readAgain(Model::Impl& impl) {
  std::string bytes;
  if (!_readCurrent(impl, bytes)) return false;
  try {
    impl.net = _readNetwork(bytes);
  } catch (const cv::Exception&) {
    return false;
  }
  impl.holdsPassMemory = false;
  return true;
}

// Drops the network's weights with the blobs of its passes; its next pass
// reads it again. False (and the network kept) when its file no longer holds
// the bytes it was read from.
bool _drop(Model::Impl& impl) {
  if (!_isReadable(impl)) return false;
  impl.net = cv::dnn::Net();
  impl.holdsPassMemory = false;
  return true;
}

// The loaded networks, and one thread that now and then hands back the
// memory of those that have been idle for a while (which, and how:
// Model::releaseIdleNetworks): a desktop process that analysed a batch of
// photos should not keep gigabytes of layer outputs until the next batch,
// nor a copy of a network's weights for every thread that ran it.
class IdleNetworks {
 public:
  static IdleNetworks& instance() {
    static IdleNetworks networks;
    return networks;
  }

  void add(const std::shared_ptr<Model::Impl>& network) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      networks_.push_back(network);
    }
    sweep_.runBy(Clock::now() + kCheckPeriod);
  }

  // Gives `network` the description and digest of a live network read from
  // the file of `stamp` as it stands; false when there is none (or none
  // that is not running a pass now, which may bring its stamp up to date).
  bool describeFromSibling(const FileStamp& stamp, Model::Impl& network) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : networks_) {
      const auto sibling = entry.lock();
      if (!sibling) continue;
      std::unique_lock<std::mutex> idle(sibling->mutex, std::try_to_lock);
      if (!idle.owns_lock() || sibling->modelStamp != stamp) continue;
      network.description = sibling->description;
      network.outputNames = sibling->outputNames;
      network.modelStamp = stamp;
      network.digest = sibling->digest;
      return true;
    }
    return false;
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
    const std::vector<const Model::Impl*> keepers = lastRunOfEachFile(live);
    for (const auto& network : live) {
      // Reading a network takes a while: the process may be ending.
      if (sweep_.stopping()) break;
      const bool keeps = std::find(keepers.begin(), keepers.end(), network.get()) != keepers.end();
      // A network in use now is not idle.
      std::unique_lock<std::mutex> lock(network->mutex, std::try_to_lock);
      if (!lock.owns_lock() || now - network->lastPass.value_or(network->loaded) < idleFor) {
        continue;
      }
      if (keeps ? network->holdsPassMemory && _readAgain(*network)
                : !network->net.empty() && _drop(*network)) {
        ++released;
      }
    }
    // The freed blobs below glibc's mmap threshold stay in its arenas
    // until trimmed.
    if (released > 0) ::malloc_trim(0);
    return released;
  }

 private:
  static constexpr auto kIdleTime = std::chrono::minutes(2);
  static constexpr auto kCheckPeriod = std::chrono::seconds(30);

  // Of the networks read from one file, the one that ran last (one running
  // now counts as such; before any pass, the one loaded first): the pools
  // lend the instance given back last first, and before any pass the one
  // made first, so the next pass finds its weights.
  static std::vector<const Model::Impl*> lastRunOfEachFile(
      const std::vector<std::shared_ptr<Model::Impl>>& networks) {
    struct Latest {
      const Model::Impl* network;
      Clock::time_point ran;
    };
    std::vector<Latest> latest;
    for (const auto& network : networks) {
      std::unique_lock<std::mutex> lock(network->mutex, std::try_to_lock);
      const Clock::time_point ran = !lock.owns_lock()
                                        ? Clock::time_point::max()
                                        : network->lastPass.value_or(Clock::time_point::min());
      const auto found = std::find_if(latest.begin(), latest.end(), [&](const Latest& entry) {
        return entry.network->modelStamp.isSameFile(network->modelStamp);
      });
      if (found == latest.end()) {
        latest.push_back({network.get(), ran});
      } else if (ran > found->ran) {
        *found = {network.get(), ran};
      }
    }
    std::vector<const Model::Impl*> keepers;
    for (const Latest& entry : latest) keepers.push_back(entry.network);
    return keepers;
  }

  std::mutex mutex_;
  std::vector<std::weak_ptr<Model::Impl>> networks_;
  // Last: it ends, with its round, before the networks' list goes.
  independent::SweepThread sweep_{[this] {
    release(kIdleTime);
    return Clock::now() + kCheckPeriod;
  }};
};

// A blob over the array's own numbers when they are dense 32-bit floats or
// dense 8-bit pixels (which the network converts as it takes them); empty
// otherwise.
cv::Mat _denseBlob(const MultiArray& array) {
  const bool pixels = array.dataType() == MultiArrayDataType::UInt8;
  if ((array.dataType() != MultiArrayDataType::Float32 && !pixels) ||
      array.strides() != MultiArray::denseStrides(array.shape())) {
    return cv::Mat();
  }
  std::vector<int> sizes;
  for (const auto dim : array.shape()) {
    if (dim < 1 || dim > INT_MAX) return cv::Mat();
    sizes.push_back(static_cast<int>(dim));
  }
  if (sizes.empty()) return cv::Mat();
  return cv::Mat(static_cast<int>(sizes.size()), sizes.data(), pixels ? CV_8U : CV_32F,
                 array.dataPointer());
}

// Puts one input value into the network, or says why it cannot. The network
// keeps a copy of every input it is given: dense floats and dense 8-bit
// pixels go to it as they are (it converts pixels to floats itself), and any
// other input is converted into a blob that goes once the network has its
// copy. So no converted copy of an input is held beside the network's own
// (20 MB a pass of a network that takes a colour image of 1280 x 1280).
bool _setInput(cv::dnn::Net& net, const FeatureDescription& description, const FeatureValue& value,
               std::optional<Error>& error) {
  if (description.type != FeatureType::MultiArray) {
    error = Error{"the model input " + description.name + " takes no numbers"};
    return false;
  }
  cv::Mat blob;
  cv::Mat view;
  switch (value.type()) {
    case FeatureType::MultiArray:
      view = _denseBlob(*value.multiArrayValue());
      if (view.empty()) multiArrayToBlob(*value.multiArrayValue(), blob);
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
  const cv::Mat& given = view.empty() ? blob : view;
  std::string problem;
  if (!blobFitsConstraint(given, description, problem)) {
    error = Error{problem};
    return false;
  }
  net.setInput(given, description.name);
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
  auto impl = std::make_shared<Impl>();
  impl->configuration = configuration;
  impl->modelFile = ::open(modelPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (impl->modelFile < 0) {
    error = Error{"cannot open the model file " + modelPath + ": " + std::strerror(errno)};
    return nullptr;
  }
  const std::optional<FileStamp> before = _stampOf(impl->modelFile);
  // Another instance has read this file as it stands (one instance is made
  // for each thread that may run the network): this one takes its
  // description and reads the network at its first pass, so that a thread
  // that never runs it costs no copy of its weights.
  if (before && IdleNetworks::instance().describeFromSibling(*before, *impl)) {
    IdleNetworks::instance().add(impl);
    return std::shared_ptr<Model>(new Model(std::move(impl)));
  }
  std::string bytes;
  if (!_readOpenFile(impl->modelFile, bytes)) {
    error = Error{"cannot read the model file " + modelPath};
    return nullptr;
  }
  if (!_loadNetwork(bytes, *impl, error)) {
    return nullptr;
  }
  // Only a network surely read from the file as it stands is read from it
  // again, or dropped, when idle.
  if (before && static_cast<std::size_t>(before->size) == bytes.size() &&
      _stampOf(impl->modelFile) == before) {
    impl->modelStamp = *before;
    impl->digest = _digestOf(bytes);
    IdleNetworks::instance().add(impl);
  } else {
    ::close(std::exchange(impl->modelFile, -1));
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
    // Not read yet, or dropped while idle: read it first.
    if (impl_->net.empty() && !_readAgain(*impl_)) {
      error = Error{"the model file has changed since the network was first read",
                    ErrorCode::ModelFileChanged};
      return nullptr;
    }
    for (const auto& [name, description] : impl_->description.inputDescriptionsByName) {
      const auto value = input.featureValueForName(name);
      if (!value) {
        error = Error{"the feature " + name + " is required but not specified"};
        return nullptr;
      }
      if (!_setInput(impl_->net, description, *value, error)) {
        return nullptr;
      }
    }
    std::vector<std::vector<cv::Mat>> blobs;
    impl_->holdsPassMemory = true;
    impl_->net.forward(blobs, impl_->outputNames);
    impl_->lastPass = Clock::now();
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

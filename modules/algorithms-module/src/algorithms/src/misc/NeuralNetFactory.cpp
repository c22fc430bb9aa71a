/*
 * Process-wide registry that builds neural nets from configured parameters and looks up which nets
 * belong to which plugin and task. The parameter, assignment and task maps are set first.
 * makeNeuralNet and makeNeuralNets then build nets by name, in parallel if asked, and getNeuralNet
 * returns them, building on demand. Only the net map is guarded by a mutex; the configuration maps
 * are read without a lock while nets are built.
 */
#include "qor/algorithms/misc/NeuralNetFactory.hpp"

#include <exception>
#include <stdexcept>
#include <thread>

#include "qor/neural_net_interface/NeuralNetFactory.hpp"

namespace qor::algorithms::misc {

namespace {

[[noreturn]] void _noAssignment(const std::string& pluginName) {
  throw std::runtime_error("NeuralNetFactory - Neural net assignment for " + pluginName +
                           " not found!");
}

}  // namespace

NeuralNetFactory& NeuralNetFactory::instance() {
  // A function-local static, created on first call; C++11 makes that first initialisation
  // thread-safe.
  static NeuralNetFactory factory;
  return factory;
}

NeuralNetFactory::NeuralNetFactory() : libsPath_(DEFAULT_LIBS_PATH) {}

NeuralNetFactory::~NeuralNetFactory() = default;

void NeuralNetFactory::setParameterMap(
    const std::map<std::string, NeuralNetworkParameters>& parameterMap) {
  parameterMap_ = parameterMap;
}

void NeuralNetFactory::setAssignmentMap(
    const std::map<std::string, std::set<std::string>>& assignmentMap) {
  assignmentMap_ = assignmentMap;
}

void NeuralNetFactory::setTasksMap(
    const std::map<std::pair<std::string, std::string>, std::string>& tasksMap) {
  tasksMap_ = tasksMap;
}

void NeuralNetFactory::setLibsPath(const std::string& libsPath) { libsPath_ = libsPath; }

std::shared_ptr<neural_net_interface::NeuralNet> NeuralNetFactory::makeNeuralNetInternal(
    const std::string& name, const std::string& libsPath) const {
  const auto found = parameterMap_.find(name);
  if (found == parameterMap_.end()) {
    throw std::runtime_error("NeuralNetFactory - Neural net parameter for '" + name +
                             "' not found!");
  }
  const NeuralNetworkParameters& parameters = found->second;
  // The DEFAULT_LIBS_PATH sentinel selects the path set through setLibsPath; any other value is
  // used as given.
  const std::string& effectiveLibsPath = libsPath == DEFAULT_LIBS_PATH ? libsPath_ : libsPath;
  return neural_net_interface::createNeuralNet(
      parameters.getInferenceEngine(), parameters.getDefinitionFile(), parameters.getModelFile(),
      neural_net_interface::Device::DEFAULT,
      neural_net_interface::ThreadConfiguration(parameters.getNumThreads(),
                                                parameters.getNumStreams()),
      name, neural_net_interface::TensorLayout::NCHW, effectiveLibsPath);
}

void NeuralNetFactory::makeNeuralNet(const std::string& name, const std::string& libsPath) {
  {
    // The lock covers only the lookup and the insert, so other threads can build other nets
    // meanwhile. Two threads may then build the same name; emplace keeps whichever is stored first
    // and drops the other.
    std::lock_guard<std::mutex> lock(neuralNetsMutex_);
    if (neuralNets_.find(name) != neuralNets_.end()) {
      return;
    }
  }
  std::shared_ptr<neural_net_interface::NeuralNet> neuralNet =
      makeNeuralNetInternal(name, libsPath);
  std::lock_guard<std::mutex> lock(neuralNetsMutex_);
  neuralNets_.emplace(name, std::move(neuralNet));  // keeps an entry that appeared meanwhile
}

void NeuralNetFactory::makeNeuralNets(const std::vector<std::string>& names, unsigned numThreads,
                                      const std::string& libsPath) {
  // Threads share one cursor over names under cursorMutex, so each name is taken by exactly one
  // thread.
  auto cursor = names.begin();
  std::mutex cursorMutex;
  std::exception_ptr error;
  std::mutex errorMutex;

  auto work = [&] {
    for (;;) {
      std::string name;
      {
        std::lock_guard<std::mutex> lock(cursorMutex);
        if (cursor == names.end()) {
          return;
        }
        name = *cursor;
        ++cursor;
      }
      try {
        makeNeuralNet(name, libsPath);
      } catch (...) {
        std::lock_guard<std::mutex> lock(errorMutex);
        error = std::current_exception();
        return;
      }
    }
  };

  std::vector<std::thread> threads;
  // With numThreads 0 no thread runs and no net is built.
  threads.reserve(numThreads);
  try {
    for (unsigned i = 0; i < numThreads; ++i) {
      threads.emplace_back(work);
    }
  } catch (...) {
    // A thread could not be started: let the running ones finish the list,
    // then report the failure to start.
    for (std::thread& thread : threads) {
      thread.join();
    }
    // Rethrows the thread-start failure, not any error a worker caught.
    throw;
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  if (error) {
    std::rethrow_exception(error);
  }
}

// Clears the nets and all three maps but keeps libsPath_. It takes no lock on neuralNetsMutex_.
void NeuralNetFactory::reset() {
  neuralNets_.clear();
  parameterMap_.clear();
  assignmentMap_.clear();
  tasksMap_.clear();
  neural_net_interface::terminate();
}

std::shared_ptr<neural_net_interface::NeuralNet>& NeuralNetFactory::getNeuralNet(
    const std::string& name, bool createIfMissing) {
  std::lock_guard<std::mutex> lock(neuralNetsMutex_);
  auto found = neuralNets_.find(name);
  if (found == neuralNets_.end()) {
    if (!createIfMissing) {
      throw std::runtime_error("NeuralNetFactory - Neural net " + name + " not found!");
    }
    // Builds while holding the lock, so other lookups wait. It passes "" as the path, which is
    // replaced by libsPath_ only if it equals DEFAULT_LIBS_PATH.
    found = neuralNets_.emplace(name, makeNeuralNetInternal(name, /*libsPath=*/"")).first;
  }
  // A reference into std::map, valid until that entry is erased, for example by reset.
  return found->second;
}

std::string NeuralNetFactory::getNeuralNetForTask(const std::string& pluginName,
                                                  const std::string& task) const {
  // Keyed by the pair of plugin name and task; a missing pair throws, while hasNeuralNetForTask
  // checks without throwing.
  const auto found = tasksMap_.find({pluginName, task});
  if (found == tasksMap_.end()) {
    throw std::runtime_error("NeuralNetFactory - Neural net for element " + pluginName +
                             " and task " + task + " not found!");
  }
  return found->second;
}

bool NeuralNetFactory::hasNeuralNetForTask(const std::string& pluginName,
                                           const std::string& task) const {
  return tasksMap_.find({pluginName, task}) != tasksMap_.end();
}

const NeuralNetworkParameters& NeuralNetFactory::getNeuralNetworkParameters(
    const std::string& name) const {
  const auto found = parameterMap_.find(name);
  if (found == parameterMap_.end()) {
    throw std::runtime_error("NeuralNetFactory - Neural network parameters for neural net '" +
                             name + "' not found!");
  }
  return found->second;
}

std::set<std::string> NeuralNetFactory::getAssignedNeuralNets(const std::string& pluginName) const {
  const auto found = assignmentMap_.find(pluginName);
  if (found == assignmentMap_.end()) {
    _noAssignment(pluginName);
  }
  return found->second;
}

std::string NeuralNetFactory::getFirstAssignedNeuralNet(const std::string& pluginName) const {
  // std::set is ordered, so the first name is the smallest by string comparison. An empty
  // assignment throws the same error as a missing one.
  const std::set<std::string> names = getAssignedNeuralNets(pluginName);
  if (names.empty()) {
    _noAssignment(pluginName);
  }
  return *names.begin();
}

}  // namespace qor::algorithms::misc

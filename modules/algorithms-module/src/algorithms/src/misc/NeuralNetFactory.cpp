#include "qor/algorithms/misc/NeuralNetFactory.hpp"

#include <exception>
#include <stdexcept>
#include <thread>

#include "qor/neural_net_interface/NeuralNetFactory.hpp"

namespace qor::algorithms::misc {

NeuralNetFactory& NeuralNetFactory::instance() {
  static NeuralNetFactory factory;
  return factory;
}

NeuralNetFactory::NeuralNetFactory() : _libsPath(DEFAULT_LIBS_PATH) {}

NeuralNetFactory::~NeuralNetFactory() = default;

void NeuralNetFactory::setParameterMap(
    const std::map<std::string, NeuralNetworkParameters>& parameterMap) {
  _parameterMap = parameterMap;
}

void NeuralNetFactory::setAssignmentMap(
    const std::map<std::string, std::set<std::string>>& assignmentMap) {
  _assignmentMap = assignmentMap;
}

void NeuralNetFactory::setTasksMap(
    const std::map<std::pair<std::string, std::string>, std::string>& tasksMap) {
  _tasksMap = tasksMap;
}

void NeuralNetFactory::setLibsPath(const std::string& libsPath) { _libsPath = libsPath; }

std::shared_ptr<neural_net_interface::NeuralNet> NeuralNetFactory::makeNeuralNetInternal(
    const std::string& name, const std::string& libsPath) const {
  const auto found = _parameterMap.find(name);
  if (found == _parameterMap.end()) {
    throw std::runtime_error("NeuralNetFactory - Neural net parameter for '" + name +
                             "' not found!");
  }
  const NeuralNetworkParameters& parameters = found->second;
  const std::string& effectiveLibsPath = libsPath == DEFAULT_LIBS_PATH ? _libsPath : libsPath;
  return neural_net_interface::createNeuralNet(
      parameters.getInferenceEngine(), parameters.getDefinitionFile(), parameters.getModelFile(),
      neural_net_interface::Device::DEFAULT,
      neural_net_interface::ThreadConfiguration(parameters.getNumThreads(),
                                                parameters.getNumStreams()),
      name, neural_net_interface::TensorLayout::NCHW, effectiveLibsPath);
}

void NeuralNetFactory::makeNeuralNet(const std::string& name, const std::string& libsPath) {
  {
    std::lock_guard<std::mutex> lock(_neuralNetsMutex);
    if (_neuralNets.find(name) != _neuralNets.end()) {
      return;
    }
  }
  std::shared_ptr<neural_net_interface::NeuralNet> neuralNet =
      makeNeuralNetInternal(name, libsPath);
  std::lock_guard<std::mutex> lock(_neuralNetsMutex);
  _neuralNets.emplace(name, std::move(neuralNet));  // keeps an entry that appeared meanwhile
}

void NeuralNetFactory::makeNeuralNets(const std::vector<std::string>& names, unsigned numThreads,
                                      const std::string& libsPath) {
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
    throw;
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  if (error) {
    std::rethrow_exception(error);
  }
}

void NeuralNetFactory::reset() {
  _neuralNets.clear();
  _parameterMap.clear();
  _assignmentMap.clear();
  _tasksMap.clear();
  neural_net_interface::terminate();
}

std::shared_ptr<neural_net_interface::NeuralNet>& NeuralNetFactory::getNeuralNet(
    const std::string& name, bool createIfMissing) {
  std::lock_guard<std::mutex> lock(_neuralNetsMutex);
  auto found = _neuralNets.find(name);
  if (found == _neuralNets.end()) {
    if (!createIfMissing) {
      throw std::runtime_error("NeuralNetFactory - Neural net " + name + " not found!");
    }
    found = _neuralNets.emplace(name, makeNeuralNetInternal(name, "")).first;
  }
  return found->second;
}

std::string NeuralNetFactory::getNeuralNetForTask(const std::string& pluginName,
                                                  const std::string& task) const {
  const auto found = _tasksMap.find({pluginName, task});
  if (found == _tasksMap.end()) {
    throw std::runtime_error("NeuralNetFactory - Neural net for element " + pluginName +
                             " and task " + task + " not found!");
  }
  return found->second;
}

bool NeuralNetFactory::hasNeuralNetForTask(const std::string& pluginName,
                                           const std::string& task) const {
  return _tasksMap.find({pluginName, task}) != _tasksMap.end();
}

const NeuralNetworkParameters& NeuralNetFactory::getNeuralNetworkParameters(
    const std::string& name) const {
  const auto found = _parameterMap.find(name);
  if (found == _parameterMap.end()) {
    throw std::runtime_error("NeuralNetFactory - Neural network parameters for neural net '" +
                             name + "' not found!");
  }
  return found->second;
}

std::set<std::string> NeuralNetFactory::getAssignedNeuralNets(const std::string& pluginName) const {
  const auto found = _assignmentMap.find(pluginName);
  if (found == _assignmentMap.end()) {
    throw std::runtime_error("NeuralNetFactory - Neural net assignment for " + pluginName +
                             " not found!");
  }
  return found->second;
}

}  // namespace qor::algorithms::misc

#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qor/algorithms/misc/NeuralNetworkParameters.hpp"

namespace qor::neural_net_interface {
class NeuralNet;
}

namespace qor::algorithms::misc {

/// Creates every configured network once and hands it to the plug-ins the
/// configuration assigns to it. One per process (instance()); the engine
/// hands &instance() to its plug-ins, so plug-in libraries use the engine's
/// object.
///
/// Locking: the networks map is guarded by a mutex in makeNeuralNet and
/// getNeuralNet. The parameter, assignment and task maps and the libraries
/// path are written only while the engine initialises or resets (no working
/// operation runs then) and are read without a lock; reset() takes no lock.
class NeuralNetFactory {
 public:
  /// The libraries path a new factory starts with; passed to makeNeuralNet
  /// it selects the factory's own path.
  inline static const std::string DEFAULT_LIBS_PATH = "./shared-libs";

  static NeuralNetFactory& instance();

  NeuralNetFactory(const NeuralNetFactory&) = delete;
  NeuralNetFactory& operator=(const NeuralNetFactory&) = delete;

  // Engine side: each setter replaces the stored value by a copy.
  void setParameterMap(const std::map<std::string, NeuralNetworkParameters>& parameterMap);
  void setAssignmentMap(const std::map<std::string, std::set<std::string>>& assignmentMap);
  void setTasksMap(const std::map<std::pair<std::string, std::string>, std::string>& tasksMap);
  void setLibsPath(const std::string& libsPath);

  /// Creates and keeps network `name` unless it exists. Creation runs outside
  /// the lock, so several networks can be made at once; when two threads make
  /// the same name, the first kept entry stays. Throws as
  /// makeNeuralNetInternal and then keeps nothing under `name`.
  void makeNeuralNet(const std::string& name, const std::string& libsPath);

  /// makeNeuralNet for every name, on `numThreads` threads; each name is
  /// handled by one thread. A thread whose creation fails stops taking names;
  /// after all threads have ended, the failure stored last is rethrown.
  /// Networks created by the others are kept. With 0 threads nothing happens.
  void makeNeuralNets(const std::vector<std::string>& names, unsigned numThreads,
                      const std::string& libsPath);

  /// A new network from the parameters of `name`, not kept. Throws
  /// std::runtime_error "NeuralNetFactory - Neural net parameter for '<name>'
  /// not found!" for an unknown name; the errors of the network's creation
  /// pass unchanged. `libsPath` replaces the factory's own path unless it
  /// equals DEFAULT_LIBS_PATH.
  std::shared_ptr<neural_net_interface::NeuralNet> makeNeuralNetInternal(
      const std::string& name, const std::string& libsPath) const;

  /// Forgets every network and every map (the libraries path stays), then
  /// releases the neural-net interface's process-wide state. A plug-in that
  /// holds a network keeps it alive.
  void reset();

  // Plug-in side.

  /// The kept network `name`. A missing one is created (with an empty
  /// libraries path, under the lock) and kept when `createIfMissing`, else
  /// std::runtime_error "NeuralNetFactory - Neural net <name> not found!".
  std::shared_ptr<neural_net_interface::NeuralNet>& getNeuralNet(const std::string& name,
                                                                 bool createIfMissing);

  /// The network assigned to (plug-in, task); std::runtime_error
  /// "NeuralNetFactory - Neural net for element <plugin> and task <task> not
  /// found!" when there is none.
  std::string getNeuralNetForTask(const std::string& pluginName, const std::string& task) const;
  bool hasNeuralNetForTask(const std::string& pluginName, const std::string& task) const;

  /// std::runtime_error "NeuralNetFactory - Neural network parameters for
  /// neural net '<name>' not found!" for an unknown name.
  const NeuralNetworkParameters& getNeuralNetworkParameters(const std::string& name) const;

  /// The networks assigned to a plug-in; std::runtime_error
  /// "NeuralNetFactory - Neural net assignment for <plugin> not found!".
  std::set<std::string> getAssignedNeuralNets(const std::string& pluginName) const;

  /// The first, in name order, of the networks assigned to a plug-in that
  /// runs one network; the text of getAssignedNeuralNets also when the
  /// plug-in is assigned an empty set.
  std::string getFirstAssignedNeuralNet(const std::string& pluginName) const;

 private:
  NeuralNetFactory();
  ~NeuralNetFactory();

  std::string libsPath_;
  std::map<std::string, std::shared_ptr<neural_net_interface::NeuralNet>> neuralNets_;
  std::mutex neuralNetsMutex_;
  std::map<std::string, NeuralNetworkParameters> parameterMap_;
  std::map<std::string, std::set<std::string>> assignmentMap_;
  std::map<std::pair<std::string, std::string>, std::string> tasksMap_;
};

}  // namespace qor::algorithms::misc

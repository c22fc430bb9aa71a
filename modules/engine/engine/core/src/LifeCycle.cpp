// Loading of networks and plug-in resources, reset and reinitialisation.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HandlerConvention.hpp"
#include "LifeCycle.hpp"
#include "qor/algorithms/fe/FeatureExtractor.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/segmentation/Segmenter.hpp"
#include "qor/algorithms/tagging/Tagger.hpp"
#include "qor/algorithms/text_encoder/TextEncoder.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/sqlite/DatabaseInterface.hpp"
#include "qor/tessiv/engine/database/utility/make_static.hpp"

namespace qor::tessiv::engine {

using error_handling::TessivException;
using utility::Configuration;

namespace {

// The process-wide pool behind every transaction.
database::sqlite::DatabaseInterface& _pool() {
  return utility::make_static<database::sqlite::DatabaseInterface>();
}

// Closes the pool's connections; a pool that is closed already stays so.
void _closePool() {
  try {
    _pool().reset();
  } catch (TessivException const& e) {
    if (e.statusCode() != error_handling::DATABASE_INTERFACE_RESET) throw;
  }
}

}  // namespace

void reopenPool() {
  _closePool();
  _pool().reinitialize();
}

template <class Transaction>
void RequestHandler<Transaction>::loadResources() {
  std::lock_guard<std::mutex> lock(resourcesMutex_);
  if (resourcesLoaded_.load()) return;
  Configuration const& configuration = Configuration::instance();
  std::vector<std::string> networks;
  for (auto const& [name, parameters] : configuration.neuralNetParameter())
    networks.push_back(name);
  auto& factory = algorithms::misc::NeuralNetFactory::instance();
  std::string const& libraries = configuration.sharedLibrariesPath();
  if (configuration.nThreadsInitialization() == 1) {
    for (std::string const& name : networks) factory.makeNeuralNet(name, libraries);
  } else {
    factory.makeNeuralNets(networks, configuration.nThreadsInitialization(), libraries);
  }
  for (auto const& plugin : segmenters_) plugin->loadResources();
  for (auto const& plugin : automatedTaggers_) plugin->loadResources();
  for (auto const& plugin : recommendationTaggers_) plugin->loadResources();
  for (auto const& plugin : featureExtractors_) plugin->loadResources();
  for (auto const& plugin : textEncoders_) plugin->loadResources();
  _checkMapperDescriptors();
  resourcesLoaded_.store(true);
}

template <class Transaction>
void RequestHandler<Transaction>::reset() {
  // Tasks are told to stop before the lock is awaited: a running task then
  // ends at its next checkpoint instead of holding the reset up to its end,
  // and one started meanwhile never runs its work.
  struct Pending {
    std::atomic<bool>& flag;
    explicit Pending(std::atomic<bool>& pending) : flag(pending) { flag.store(true); }
    ~Pending() { flag.store(false); }
  } const pending(resetPending_);
  asyncTasks_.cancelAll();
  std::vector<std::shared_ptr<AsyncTask>> ended;
  {
    ExclusiveLock const exclusive{std::lock_guard<std::mutex>(gate_),
                                  std::unique_lock<std::shared_mutex>(mutex_)};
    throwIfReset();
    retrievalSessionManager_.stopDeadSessionCollector();
    _closePool();
    _releasePlugins();
    // A task created while this reset waited may still be waiting for the
    // lock this reset holds: its thread is joined only after the lock is
    // released, and finds its task canceled.
    ended = asyncTasks_.takeAll();
    algorithms::misc::NeuralNetFactory::instance().reset();
    {
      std::lock_guard<std::mutex> resources(resourcesMutex_);
      resourcesLoaded_.store(false);
    }
    isReset_ = true;
  }
  ended.clear();
}

template <class Transaction>
void RequestHandler<Transaction>::_releasePlugins() {
  segmenters_.clear();
  featureExtractors_.clear();
  textEncoders_.clear();
  bitcodeMappers_.clear();
  automatedTaggers_.clear();
  recommendationTaggers_.clear();
  featureTaggerAssignments_.clear();
  taggerFeatureAssignments_.clear();
  segmenterTypes_.clear();
  featureTypes_.clear();
  taggerTypes_.clear();
  bitcodeMapperTypes_.clear();
  bitcodeTableNames_.clear();
  featureThresholds_.clear();
}

template <class Transaction>
void RequestHandler<Transaction>::reinitialize() {
  ExclusiveLock const exclusive{std::lock_guard<std::mutex>(gate_),
                                std::unique_lock<std::shared_mutex>(mutex_)};
  if (!isReset_) {
    throw TessivException(error_handling::REQUEST_HANDLER_ALREADY_REINITIALIZED,
                          std::string(texts::kAlreadyReinitialized));
  }
  // An earlier attempt that failed after reopening left the pool open: it is
  // reopened on the database configured now either way.
  reopenPool();
  // An earlier failed attempt may have left plug-ins and what initialize()
  // derived from them behind.
  _releasePlugins();
  _loadPlugins();
  retrievalSessionManager_.restartDeadSessionCollector(
      Configuration::instance().sessionCleanupInterval());
  initialize();
  isReset_ = false;
}

template void RequestHandler<EngineTransaction>::loadResources();
template void RequestHandler<EngineTransaction>::reset();
template void RequestHandler<EngineTransaction>::reinitialize();
template void RequestHandler<EngineTransaction>::_releasePlugins();

}  // namespace qor::tessiv::engine

/*
 * Holds the single process-wide Configuration and swaps its settings records. create() makes the
 * instance once. instance() hands it out, and throws the dead-reference text before that or after
 * the exit-time deletion. reset() puts in an emptied record and marks the configuration
 * initialising. _install() puts the staged record in and clears that mark. _copy() reads the
 * current record under a shared lock. Every record stays owned by records_, since nothing here
 * removes one, so a record reached through current_ outlives its replacement.
 */
#include "qor/tessiv/configuration/Configuration.hpp"

#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qor::tessiv::utility {

namespace {

constexpr std::string_view kDeadReference =
    "Dead reference access to Configuration detected.\nConfiguration is not initialized properly "
    "by a ConfigurationInitializer or Configuration has already been destroyed";
constexpr std::string_view kInitialising =
    "Invalid Configuration detected.\nConfiguration is in the process of initialization.";

// Constant-initialised and trivially destructible, so instance() may still
// read it while other statics are destroyed at exit.
std::atomic<Configuration*> _instance{nullptr};

// Deletes the instance when the library's statics are destroyed.
struct Owner {
  ~Owner() { delete _instance.exchange(nullptr); }
} _owner;

std::once_flag _created;

}  // namespace

// Starts with one default-constructed record, so current_ is never null.
Configuration::Configuration() {
  records_.push_back(std::make_unique<Settings const>());
  current_ = records_.back().get();
}

Configuration& Configuration::create() {
  std::call_once(_created, [] { _instance.store(new Configuration()); });
  return *_instance.load();
}

Configuration& Configuration::instance() {
  Configuration* const configuration = _instance.load();
  if (configuration == nullptr) throw std::runtime_error(std::string(kDeadReference));
  return *configuration;
}

Configuration::Settings Configuration::_emptied(Settings const& previous) {
  Settings emptied;
  // 4294967295, the largest uint32_t: the three dimension limits hold this until a transfer
  // installs its own.
  constexpr std::uint32_t kUnset = std::numeric_limits<std::uint32_t>::max();
  emptied.sessionCleanupInterval = std::chrono::seconds(0);
  emptied.minimumImageDimension = kUnset;
  emptied.minimumPreviewDimensionRaw = kUnset;
  emptied.minimumPreviewDimensionDng = kUnset;
  // These five carry over from the record being replaced, so a transfer that does not set some of
  // them keeps their previous values.
  emptied.lazyResourceCreation = previous.lazyResourceCreation;
  emptied.nThreadsInitialization = previous.nThreadsInitialization;
  emptied.reSortLimit = previous.reSortLimit;
  emptied.reSortMoveLimit = previous.reSortMoveLimit;
  emptied.inferenceEngine = previous.inferenceEngine;
  return emptied;
}

void Configuration::reset() {
  std::unique_lock lock(lock_);
  records_.push_back(std::make_unique<Settings const>(_emptied(*current_)));
  current_ = records_.back().get();
  initialising_.store(true);
}

Configuration::Settings Configuration::_copy() const {
  std::shared_lock lock(lock_);
  return *current_;
}

void Configuration::_install(Settings settings) {
  // The record is built before the lock is taken, so readers wait only for the push and the
  // pointer swap.
  auto record = std::make_unique<Settings const>(std::move(settings));
  std::unique_lock lock(lock_);
  records_.push_back(std::move(record));
  current_ = records_.back().get();
  initialising_.store(false);
}

void Configuration::_throwInitialising() { throw std::runtime_error(std::string(kInitialising)); }

}  // namespace qor::tessiv::utility

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <shared_mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qor/algorithms/misc/NeuralNetworkParameters.hpp"
#include "qor/neural_net_interface/InferenceEngine.hpp"
#include "qor/tessiv/configuration/ApiInitializer.hpp"

namespace qor::tessiv::utility {

template <class Source>
class ConfigurationInitializer;

// The process-wide engine settings. A ConfigurationInitializer creates the
// object, resets it, checks a whole settings record into a staging copy and
// installs that copy as its last step; the rest of the engine obtains the
// object through instance() and reads one setting at a time through the const
// accessors. There are no public setters.
//
// States: absent (before create(), and after the statics are destroyed at
// exit: instance() throws std::runtime_error "Dead reference access to
// Configuration detected.\n..."), ready (every accessor returns its setting)
// and initialising (from reset() until an initialiser installs its settings:
// every accessor throws std::runtime_error "Invalid Configuration
// detected.\nConfiguration is in the process of initialization."). A failed
// initialisation leaves it initialising until a later one succeeds.
//
// Lock: every accessor holds lock_ shared while it tests the flag and takes
// its value or reference; reset() and the install hold it exclusively, so a
// reader sees either the error or the whole of one installed record, never a
// mix, also while a running engine is re-initialised from another thread.
// Settings are never changed in place: each install (and each reset) puts a
// new record in, and the records it replaces are kept until the process
// ends, so a reference an accessor returned stays valid and unchanged
// however many re-initialisations follow (a few kilobytes each). Every member
// may be called from any number of threads.
class Configuration {
 public:
  using Names = api::ApiInitializer::Names;
  using NameMap = api::ApiInitializer::NameMap;
  using BitcodeMapperAssignments = api::ApiInitializer::BitcodeMapperAssignments;
  using NameSetMap = api::ApiInitializer::NameSetMap;
  using PluginParameters = api::ApiInitializer::PluginParameters;
  using NeuralNetTasks = api::ApiInitializer::NeuralNetTasks;
  using NeuralNetParameters = std::map<std::string, algorithms::misc::NeuralNetworkParameters>;

  // The defaults of the four fixed plug-in names, which no initialiser writes.
  static constexpr char CUSTOM_TAGGER[] = "CustomTagger";
  static constexpr char CUSTOM_PERSON_TAGGER[] = "CustomPersonTagger";
  static constexpr char FULL_SIZE_TAGGER[] = "FullSizeTagger";
  static constexpr char FACE_REGION_SEGMENTER[] = "FaceRegionSegmenter";
  // The prefix of annotation texts created by the user.
  static constexpr char PREFIX_CUSTOM_ANNOTATION[] = "__custom|";

  // Every setting, in declaration order, with the constructor's defaults.
  struct Settings {
    std::string serverTcpPort;
    std::string serverWebsocketPort;
    std::string serverHttpPort;
    std::string serverUnixDomainSocketFile;
    std::chrono::seconds sessionCleanupInterval{0};
    std::string databaseHostAddress;
    std::string databaseTcpPort;
    std::string databaseName;
    std::string databaseUsername;
    std::string databasePassword;
    std::string databaseRootDirectory;
    bool databaseEnabled = false;
    bool performAutomaticDatabaseUpdates = false;
    bool lazyResourceCreation = false;
    std::uint32_t nThreadsInitialization = 1;
    std::uint32_t minimumImageDimension = 0;
    std::uint32_t minimumPreviewDimensionRaw = 0;
    std::uint32_t minimumPreviewDimensionDng = 0;
    bool shallCreateThumbnails = false;
    Names segmenters;
    Names featureTypes;
    Names distanceMeasures;
    bool bitcodesEnabled = false;
    Names bitcodeMapperTypes;
    Names bitcodeDistanceMeasures;
    Names automatedTaggers;
    Names recommendationTaggers;
    std::string customTagger = CUSTOM_TAGGER;
    std::string customPersonTagger = CUSTOM_PERSON_TAGGER;
    std::string fullSizeTagger = FULL_SIZE_TAGGER;
    std::string faceRegionSegmenter = FACE_REGION_SEGMENTER;
    Names textEncoderTypes;
    NameMap distanceMeasuresAssignments;
    NameMap extractorTextEncoderAssignments;
    BitcodeMapperAssignments bitcodeMapperAssignments;
    NameMap featureThresholdsFileAssignments;
    std::string tagRetrievalReSortAssignment;
    NameMap featureReSortAssignments;
    NameSetMap featureTaggerAssignments;
    NameSetMap taggerFeatureAssignments;
    std::uint32_t reSortLimit = 0;
    std::uint32_t reSortMoveLimit = 0;
    PluginParameters pluginParameters;
    neural_net_interface::InferenceEngine inferenceEngine =
        neural_net_interface::InferenceEngine::CORE_ML;
    NeuralNetParameters neuralNetParameter;
    NameSetMap neuralNetAssignments;
    NeuralNetTasks neuralNetTasks;
    std::string logFilename;
    std::string pluginPath;
    std::string sharedLibrariesPath;
  };

  // The instance, constructed on the first call (concurrent first callers
  // wait for that one construction; when it throws, none exists and a later
  // call tries again). Only initialisers call it.
  static Configuration& create();
  // The instance; never creates it. Throws the dead-reference error without
  // one.
  static Configuration& instance();

  // Empties every setting but the four fixed names (the three minimum
  // dimensions become 4294967295; lazyResourceCreation,
  // nThreadsInitialization, the re-sort limits and the inference engine keep
  // their values) and raises the in-initialisation flag, under the exclusive
  // lock. Fails only on allocation.
  void reset();

  Configuration(Configuration const&) = delete;
  Configuration& operator=(Configuration const&) = delete;

  // clang-format off
  std::string const& serverTcpPort() const              { return _read(&Settings::serverTcpPort); }
  std::string const& serverWebsocketPort() const        { return _read(&Settings::serverWebsocketPort); }
  std::string const& serverHttpPort() const             { return _read(&Settings::serverHttpPort); }
  std::string const& serverUnixDomainSocketFile() const { return _read(&Settings::serverUnixDomainSocketFile); }
  std::chrono::seconds sessionCleanupInterval() const   { return _read(&Settings::sessionCleanupInterval); }
  std::string const& databaseHostAddress() const        { return _read(&Settings::databaseHostAddress); }
  std::string const& databaseTcpPort() const            { return _read(&Settings::databaseTcpPort); }
  std::string const& databaseName() const               { return _read(&Settings::databaseName); }
  std::string const& databaseUsername() const           { return _read(&Settings::databaseUsername); }
  std::string const& databasePassword() const           { return _read(&Settings::databasePassword); }
  std::string const& databaseRootDirectory() const      { return _read(&Settings::databaseRootDirectory); }
  bool databaseEnabled() const                          { return _read(&Settings::databaseEnabled); }
  bool performAutomaticDatabaseUpdates() const          { return _read(&Settings::performAutomaticDatabaseUpdates); }
  bool lazyResourceCreation() const                     { return _read(&Settings::lazyResourceCreation); }
  std::uint32_t nThreadsInitialization() const          { return _read(&Settings::nThreadsInitialization); }
  std::uint32_t minimumImageDimension() const           { return _read(&Settings::minimumImageDimension); }
  std::uint32_t minimumPreviewDimensionRaw() const      { return _read(&Settings::minimumPreviewDimensionRaw); }
  std::uint32_t minimumPreviewDimensionDng() const      { return _read(&Settings::minimumPreviewDimensionDng); }
  bool shallCreateThumbnails() const                    { return _read(&Settings::shallCreateThumbnails); }
  Names const& segmenters() const                       { return _read(&Settings::segmenters); }
  Names const& featureTypes() const                     { return _read(&Settings::featureTypes); }
  Names const& distanceMeasures() const                 { return _read(&Settings::distanceMeasures); }
  // True exactly when bitcodeMapperAssignments() is not empty.
  bool bitcodesEnabled() const                          { return _read(&Settings::bitcodesEnabled); }
  Names const& bitcodeMapperTypes() const               { return _read(&Settings::bitcodeMapperTypes); }
  Names const& bitcodeDistanceMeasures() const          { return _read(&Settings::bitcodeDistanceMeasures); }
  Names const& automatedTaggers() const                 { return _read(&Settings::automatedTaggers); }
  Names const& recommendationTaggers() const            { return _read(&Settings::recommendationTaggers); }
  std::string const& customTagger() const               { return _read(&Settings::customTagger); }
  std::string const& customPersonTagger() const         { return _read(&Settings::customPersonTagger); }
  std::string const& fullSizeTagger() const             { return _read(&Settings::fullSizeTagger); }
  std::string const& faceRegionSegmenter() const        { return _read(&Settings::faceRegionSegmenter); }
  Names const& textEncoderTypes() const                 { return _read(&Settings::textEncoderTypes); }
  NameMap const& distanceMeasuresAssignments() const    { return _read(&Settings::distanceMeasuresAssignments); }
  NameMap const& extractorTextEncoderAssignments() const { return _read(&Settings::extractorTextEncoderAssignments); }
  BitcodeMapperAssignments const& bitcodeMapperAssignments() const { return _read(&Settings::bitcodeMapperAssignments); }
  NameMap const& featureThresholdsFileAssignments() const { return _read(&Settings::featureThresholdsFileAssignments); }
  std::string const& tagRetrievalReSortAssignment() const { return _read(&Settings::tagRetrievalReSortAssignment); }
  NameMap const& featureReSortAssignments() const       { return _read(&Settings::featureReSortAssignments); }
  NameSetMap const& featureTaggerAssignments() const    { return _read(&Settings::featureTaggerAssignments); }
  NameSetMap const& taggerFeatureAssignments() const    { return _read(&Settings::taggerFeatureAssignments); }
  std::uint32_t const& reSortLimit() const              { return _read(&Settings::reSortLimit); }
  std::uint32_t const& reSortMoveLimit() const          { return _read(&Settings::reSortMoveLimit); }
  PluginParameters const& pluginParameters() const      { return _read(&Settings::pluginParameters); }
  neural_net_interface::InferenceEngine const& inferenceEngine() const { return _read(&Settings::inferenceEngine); }
  NeuralNetParameters const& neuralNetParameter() const { return _read(&Settings::neuralNetParameter); }
  NameSetMap const& neuralNetAssignments() const        { return _read(&Settings::neuralNetAssignments); }
  NeuralNetTasks const& neuralNetTasks() const          { return _read(&Settings::neuralNetTasks); }
  std::string const& logFilename() const                { return _read(&Settings::logFilename); }
  std::string const& pluginPath() const                 { return _read(&Settings::pluginPath); }
  std::string const& sharedLibrariesPath() const        { return _read(&Settings::sharedLibrariesPath); }
  // clang-format on

 private:
  template <class Source>
  friend class ConfigurationInitializer;

  Configuration();

  // The record a reset leaves: empty, but for the values reset() keeps.
  static Settings _emptied(Settings const& previous);
  // A copy of the settings in force, under the shared lock whatever the
  // flag: right after reset(), the emptied record, from which an initialiser
  // that leaves some settings as reset() leaves them starts its staging copy.
  Settings _copy() const;
  // Puts `settings` in and lowers the in-initialisation flag, under the
  // exclusive lock: the last step of every successful initialisation.
  void _install(Settings settings);

  [[noreturn]] static void _throwInitialising();

  template <class T>
  T const& _read(T Settings::*field) const {
    std::shared_lock lock(lock_);
    if (initialising_.load(std::memory_order_relaxed)) _throwInitialising();
    return current_->*field;
  }

  mutable std::shared_mutex lock_;
  std::atomic<bool> initialising_{false};
  // The settings in force, and every record they replaced (guarded by lock_).
  Settings const* current_ = nullptr;
  std::vector<std::unique_ptr<Settings const>> records_;
};

// The readable dump of the configuration, read through the accessors (so a
// dump while initialising throws after "serverTcpPort: "). A non-empty
// database password is shown as "********". Numbers are written locale-free.
std::ostream& operator<<(std::ostream& stream, Configuration const& configuration);

// The dump's blocks: a header line "<name>:" and the container's entries.
void printVector(std::ostream& stream, std::string const& name,
                 std::vector<std::string> const& items);
void printMap(std::ostream& stream, std::string const& name,
              std::map<std::string, std::string> const& entries);
void printMap(std::ostream& stream, std::string const& name,
              std::map<std::pair<std::string, std::string>, std::string> const& entries);
void printMapOfSets(std::ostream& stream, std::string const& name,
                    std::map<std::string, std::set<std::string>> const& entries);
void printNestedUnorderedMap(std::ostream& stream, std::string const& name,
                             Configuration::PluginParameters const& entries);
void printNeuralNetParameters(std::ostream& stream, std::string const& name,
                              Configuration::NeuralNetParameters const& entries);

}  // namespace qor::tessiv::utility

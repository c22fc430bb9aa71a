/*
 * Checks a settings record section by section into a staging Settings and installs it. operator()
 * takes the configuration, empties it, runs the steps in a fixed order and calls _install only
 * after the last one. The order matters: later steps check names against lists that earlier steps
 * staged. Feature types, text encoders, automated taggers and distance measures must therefore be
 * in place before the assignments that name them. A failed check throws through fail with its text
 * and leaves the configuration initialising.
 */
#include "qor/tessiv/configuration/ConfigurationInitializer.hpp"

#include <string_view>

#include "InitializerTexts.hpp"
#include "TransferSteps.hpp"
#include "qor/tessiv/configuration/LogFileName.hpp"

namespace qor::tessiv::utility {

namespace {

using api::ApiInitializer;
using transfer::declared;
using transfer::exists;
using transfer::fail;
using Settings = Configuration::Settings;
using Names = Configuration::Names;

// Both ends are included: 79 and 65536 pass, 78 fails.
constexpr std::uint32_t kLowestPort = 79;
constexpr std::uint32_t kHighestPort = 65536;
// Range of the third and fourth members of each bitcode mapper assignment: 1 through 1024
// inclusive, so 0 and 1025 fail.
constexpr std::uint32_t kLowestCodeParameter = 1;
constexpr std::uint32_t kHighestCodeParameter = 1024;

// Only ASCII letters and digits pass; "_", "-", spaces and non-ASCII bytes fail. _isName accepts
// the empty name, since all_of over nothing is true.
bool _isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool _isName(std::string_view name) {
  return std::all_of(name.begin(), name.end(), _isNameCharacter);
}
// The name alphabet with the nine characters a log file name may add.
bool _isLogName(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) {
    return _isNameCharacter(c) || std::string_view(" .-_:/~&\\").find(c) != std::string_view::npos;
  });
}

// Appends every entry of `from`, each checked against the name alphabet.
void _names(Names const& from, Names& to, std::string_view invalid, bool withEntry) {
  for (std::string const& name : from) {
    if (!_isName(name)) fail(withEntry ? std::string(invalid) + name : std::string(invalid));
    to.push_back(name);
  }
}

// A folder completed with a trailing "/"; empty stays empty.
std::string _folder(std::string const& path) {
  return path.empty() || path.back() == '/' ? path : path + "/";
}

void _database(ApiInitializer const& in, Settings& s) {
  s.databaseHostAddress = in.databaseHostAddress();
  // The port is checked as a number and stored as decimal text, e.g. 5432 becomes "5432".
  if (in.databaseTcpPort() < kLowestPort || in.databaseTcpPort() > kHighestPort) {
    fail(texts::invalidPort(kLowestPort, kHighestPort));
  }
  s.databaseTcpPort = std::to_string(in.databaseTcpPort());
  s.databaseName = in.databaseName();
  // An empty username or password passes the alphabet check.
  if (!_isName(in.databaseUsername())) fail(texts::kInvalidUsername);
  s.databaseUsername = in.databaseUsername();
  if (!_isName(in.databasePassword())) fail(texts::kInvalidPassword);
  s.databasePassword = in.databasePassword();
}

void _flagsAndLimits(ApiInitializer const& in, Settings& s) {
  s.databaseEnabled = in.databaseEnabled();
  s.performAutomaticDatabaseUpdates = in.performAutomaticDatabaseUpdates();
  s.lazyResourceCreation = in.lazyResourceCreation();
  s.sessionCleanupInterval = std::chrono::seconds(in.sessionCleanupInterval());
  s.nThreadsInitialization = in.nThreadsInitialization();
  s.minimumImageDimension = in.minimumImageDimension();
  s.minimumPreviewDimensionRaw = in.minimumPreviewDimensionRaw();
  s.minimumPreviewDimensionDng = in.minimumPreviewDimensionDng();
  s.shallCreateThumbnails = in.shallCreateThumbnails();
}

void _pluginLists(ApiInitializer const& in, Settings& s) {
  _names(in.segmenters(), s.segmenters, texts::kInvalidSegmenter, /*withEntry=*/true);
  _names(in.featureTypes(), s.featureTypes, texts::kInvalidFeatureType, /*withEntry=*/true);
  _names(in.textEncoderTypes(), s.textEncoderTypes, texts::kInvalidTextEncoder, /*withEntry=*/true);
  _names(in.automatedTaggers(), s.automatedTaggers, texts::kInvalidAutomatedTagger,
         /*withEntry=*/true);
  _names(in.recommendationTaggers(), s.recommendationTaggers, texts::kInvalidRecommendationTagger,
         /*withEntry=*/true);
}

void _pluginParameters(ApiInitializer const& in, Settings& s) {
  // An empty map in the record leaves the staging copy's default map in place instead of replacing
  // it.
  if (!in.pluginParameters().empty()) s.pluginParameters = in.pluginParameters();
  // All plugin names are checked against the lists _pluginLists staged before any parameter's name
  // or value is checked.
  for (auto const& [plugin, parameters] : s.pluginParameters) {
    if (!transfer::declaredPlugin(plugin, s))
      fail(std::string(texts::kParameterUnknownPlugin) + plugin);
  }
  for (auto const& [plugin, parameters] : s.pluginParameters) {
    for (auto const& [name, value] : parameters) {
      if (name.empty()) fail(std::string(texts::kParameterEmptyName) + plugin);
      if (value.empty()) fail(std::string(texts::kParameterEmptyValue) + plugin);
    }
  }
}

void _distanceMeasures(ApiInitializer const& in, Settings& s) {
  _names(in.distanceMeasures(), s.distanceMeasures, texts::kInvalidDistanceMeasure,
         /*withEntry=*/false);
  // The three passes fix which text a record with several faults gets. An undeclared measure is
  // reported first, then a declared feature type without a measure, then an assignment for an
  // undeclared feature.
  auto const& assignments = in.distanceMeasuresAssignments();
  for (auto const& [feature, measure] : assignments) {
    if (!declared(measure, s.distanceMeasures)) fail(texts::kMeasureUndefined);
  }
  for (std::string const& feature : s.featureTypes) {
    if (!assignments.contains(feature)) fail(texts::kMeasureMissing);
  }
  for (auto const& [feature, measure] : assignments) {
    if (!declared(feature, s.featureTypes)) fail(texts::kMeasureFeatureUndefined);
  }
  s.distanceMeasuresAssignments = assignments;
}

void _textEncoderAssignments(ApiInitializer const& in, Settings& s) {
  auto const& assignments = in.extractorTextEncoderAssignments();
  // All features are checked before any encoder, so an undeclared feature is reported even if its
  // encoder is undeclared too.
  for (auto const& [feature, encoder] : assignments) {
    if (!declared(feature, s.featureTypes)) fail(texts::kEncoderFeatureUndefined);
  }
  for (auto const& [feature, encoder] : assignments) {
    if (!declared(encoder, s.textEncoderTypes)) fail(texts::kEncoderUndefined);
  }
  s.extractorTextEncoderAssignments = assignments;
}

void _thresholdsFiles(ApiInitializer const& in, Settings& s) {
  for (auto const& [feature, path] : in.featureThresholdsFileAssignments()) {
    // The feature is checked before its file, and entries are staged one at a time as they pass.
    if (!declared(feature, s.featureTypes)) {
      fail(texts::thresholdsFeatureUnknown(feature));
    }
    if (!exists(path)) fail(std::string(texts::kThresholdsFileMissing) + "\"" + path + "\"");
    s.featureThresholdsFileAssignments.emplace(feature, path);
  }
}

void _reSorting(ApiInitializer const& in, Settings& s) {
  std::string const& tagReSort = in.tagRetrievalReSortAssignment();
  // An empty text means no tag re-sorting: nothing is checked and the staging default stays.
  if (!tagReSort.empty()) {
    if (!declared(tagReSort, s.featureTypes)) {
      fail(texts::tagReSortUnknown(tagReSort));
    }
    s.tagRetrievalReSortAssignment = tagReSort;
  }
  // Both the feature and its re-sort target must be declared feature types. The two limits below
  // are copied without any check.
  for (auto const& [feature, reSortFeature] : in.featureReSortAssignments()) {
    if (!declared(feature, s.featureTypes)) {
      fail(texts::reSortFeatureUnknown(feature));
    }
    if (!declared(reSortFeature, s.featureTypes)) {
      fail(texts::reSortTargetUnknown(reSortFeature));
    }
    s.featureReSortAssignments.emplace(feature, reSortFeature);
  }
  s.reSortLimit = in.reSortLimit();
  s.reSortMoveLimit = in.reSortMoveLimit();
}

void _bitcodes(ApiInitializer const& in, Settings& s) {
  auto const& assignments = in.bitcodeMapperAssignments();
  // With no mapper assignments, bitcodes are off, and the mapper types and bitcode distance
  // measures are neither checked nor staged.
  if (assignments.empty()) {
    s.bitcodesEnabled = false;
    return;
  }
  _names(in.bitcodeMapperTypes(), s.bitcodeMapperTypes, texts::kInvalidMapperType,
         /*withEntry=*/false);
  _names(in.bitcodeDistanceMeasures(), s.bitcodeDistanceMeasures, texts::kInvalidCodeMeasure,
         /*withEntry=*/false);
  auto const inRange = [](std::uint32_t value) {
    return value >= kLowestCodeParameter && value <= kHighestCodeParameter;
  };
  for (auto const& [feature, assignment] : assignments) {
    if (!declared(std::get<0>(assignment), s.bitcodeMapperTypes)) fail(texts::kMapperUndefined);
  }
  for (auto const& [feature, assignment] : assignments) {
    if (!declared(std::get<1>(assignment), s.bitcodeDistanceMeasures)) {
      fail(texts::kCodeMeasureUndefined);
    }
  }
  for (auto const& [feature, assignment] : assignments) {
    if (!inRange(std::get<2>(assignment))) {
      fail(texts::invalidC(kLowestCodeParameter, kHighestCodeParameter));
    }
  }
  for (auto const& [feature, assignment] : assignments) {
    if (!inRange(std::get<3>(assignment))) {
      fail(texts::invalidQ(kLowestCodeParameter, kHighestCodeParameter));
    }
  }
  for (auto const& [feature, assignment] : assignments) {
    if (!declared(feature, s.featureTypes)) fail(texts::kMapperFeatureUndefined);
  }
  s.bitcodeMapperAssignments = assignments;
  // Every declared mapper type must be used by at least one assignment. Example: types {A, B} with
  // every assignment using A fails with B's name.
  for (std::string const& mapper : s.bitcodeMapperTypes) {
    bool const used = std::any_of(assignments.begin(), assignments.end(), [&](auto const& entry) {
      return std::get<0>(entry.second) == mapper;
    });
    if (!used) fail(texts::mapperUnassigned(mapper));
  }
  s.bitcodesEnabled = true;
}

void _taggerAssignments(ApiInitializer const& in, Settings& s) {
  for (auto const& [feature, taggers] : in.featureTaggerAssignments()) {
    if (!declared(feature, s.featureTypes)) fail(texts::kFeatureTaggerFeature);
    for (std::string const& tagger : taggers) {
      if (!declared(tagger, s.automatedTaggers)) fail(texts::kFeatureTaggerTagger);
    }
  }
  // Staged before the reverse map is checked, so the transfer:: calls in the next loop see this
  // map.
  s.featureTaggerAssignments = in.featureTaggerAssignments();
  for (auto const& [tagger, features] : in.taggerFeatureAssignments()) {
    if (!declared(tagger, s.automatedTaggers)) fail(texts::kTaggerFeatureTagger);
    for (std::string const& feature : features) {
      if (!declared(feature, s.featureTypes)) fail(texts::kTaggerFeatureFeature);
      transfer::requireFeatureWithoutTaggers(feature, s);
    }
    transfer::requireTaggerWithoutFeatures(tagger, s);
  }
  s.taggerFeatureAssignments = in.taggerFeatureAssignments();
}

void _inferenceEngine(ApiInitializer const& in, Settings& s) {
  auto const value = static_cast<std::int32_t>(in.inferenceEngine());
  // Only 1, 2 and 3 are accepted; any other underlying value fails before the cast back to the
  // engine type.
  if (value < 1 || value > 3) fail(texts::kUnknownInferenceEngine);
  s.inferenceEngine = static_cast<neural_net_interface::InferenceEngine>(value);
}

void _paths(ApiInitializer const& in, Settings& s) {
  s.pluginPath = _folder(in.pluginPath());
  // Only a non-empty plugin path must exist; the shared-libraries path gets its trailing "/" but
  // is not checked.
  if (!s.pluginPath.empty() && !exists(s.pluginPath)) fail(texts::kInvalidPluginPath);
  s.sharedLibrariesPath = _folder(in.sharedLibrariesPath());
  requireLogFileName(in.logFilename());
  s.logFilename = in.logFilename();
}

}  // namespace

void requireLogFileName(std::string const& path) {
  // Only the part after the last "/" is checked, so folder names may hold any character. Example:
  // "dir(1)/engine.log" passes, "dir/engine(1).log" fails.
  std::size_t const slash = path.rfind('/');
  if (!_isLogName(slash == std::string::npos ? path : path.substr(slash + 1))) {
    fail(texts::kInvalidLogfileName);
  }
}

Configuration& ConfigurationInitializer<api::ApiInitializer>::operator()(
    api::ApiInitializer const& settings) const {
  // From reset() until _install, the configuration is marked initialising.
  Configuration& configuration = Configuration::create();
  configuration.reset();
  // A default Settings, not a copy of the current record, so any field that no step sets keeps
  // Settings' defaults.
  Settings staging;
  _database(settings, staging);
  _flagsAndLimits(settings, staging);
  _pluginLists(settings, staging);
  _pluginParameters(settings, staging);
  _distanceMeasures(settings, staging);
  _textEncoderAssignments(settings, staging);
  _thresholdsFiles(settings, staging);
  _reSorting(settings, staging);
  _bitcodes(settings, staging);
  _taggerAssignments(settings, staging);
  _inferenceEngine(settings, staging);
  // Runs after the inference engine is staged and before the paths.
  transfer::transferNeuralNetSettings(settings, staging);
  _paths(settings, staging);
  // Reached only when every step has returned; a throw anywhere above skips it and drops the
  // staging copy.
  configuration._install(std::move(staging));
  return configuration;
}

}  // namespace qor::tessiv::utility

// The process's own engine calls: settings, start, end, removal of plug-ins,
// version.

#include "qor/lrplugin/engine/EngineCalls.hpp"

#include <fstream>
#include <memory>
#include <optional>

#include "HandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/ServerConstants.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::engine {

namespace {

namespace api = qor::tessiv::api;
namespace texts = qor::lrplugin::request_handling::request_handler::texts;

// Copies an engine result's code and description into an EngineStatus. A null result becomes
// UNSPECIFIED_ERROR with "no result", so callers never dereference a missing result.
EngineStatus _status(std::unique_ptr<api::StatusResult> const& result) {
  if (result == nullptr) return {StatusCodes::UNSPECIFIED_ERROR, "no result"};
  return {result->statusCode, result->description};
}

}  // namespace

// Builds the start settings for a local SQLite database file: automatic schema updates are on, and
// plug-ins and shared libraries are both looked up in PLUGIN_PATH.
api::InitializationData engineInitializationData(std::string const& databaseFile,
                                                 std::string const& apiLogFile) {
  api::InitializationData data;
  data.databaseHostAddress = "localhost";
  // One above the highest TCP port: the SQLite engine ignores it.
  data.databaseTcpPort = 65536;
  data.databaseName = databaseFile;
  data.performAutomaticDatabaseUpdates = true;
  data.logFilename = apiLogFile;
  data.pluginPath = PLUGIN_PATH;
  data.sharedLibrariesPath = PLUGIN_PATH;
  return data;
}

EngineStatus initialize(api::InitializationData const& data) {
  return _status(api::initialize(data));
}

// For each prefix, the last matching manifest line wins. If either prefix never occurs, or the
// file cannot be opened (getline then fails at once), the result says the networks are unknown and
// names the manifest path.
std::string servedNetworksLine(std::string const& manifestFile) {
  std::ifstream manifest(manifestFile);
  std::optional<std::string> trained;
  std::optional<std::string> placeholder;
  std::string line;
  while (std::getline(manifest, line)) {
    if (line.starts_with(texts::kManifestTrained)) {
      trained = line.substr(texts::kManifestTrained.size());
    } else if (line.starts_with(texts::kManifestPlaceholder)) {
      placeholder = line.substr(texts::kManifestPlaceholder.size());
    }
  }
  if (!trained || !placeholder) return std::string(texts::kNoNetworkManifest) + manifestFile + ")";
  return std::string(texts::kTrainedNetworks) + *trained +
         std::string(texts::kPlaceholderNetworks) + *placeholder;
}

// The networks line is logged first, then a missing database file is created. The engine is
// initialized only if that creation succeeds; otherwise its failure is returned as it is.
EngineStatus startEngine(api::InitializationData const& data) {
  detail::logInfo(servedNetworksLine(data.pluginPath + std::string(texts::kManifestFile)));
  EngineStatus const created = createMissingEngineDatabase(data.databaseName);
  if (created.code != StatusCodes::SUCCESS) return created;
  return engine::initialize(data);
}

EngineStatus terminate() { return _status(api::terminate()); }

EngineStatus removeFeaturePlugins(std::vector<std::string> const& featureTypes) {
  // Only the feature-type list is filled; the other three lists of RemovePluginsData are passed
  // empty.
  return _status(api::removePlugins(api::RemovePluginsData({}, featureTypes, {}, {})));
}

std::string version() {
  // For example, major 3 and minor 12 give "3.12".
  return std::to_string(api::getVersionMajor()) + "." + std::to_string(api::getVersionMinor());
}

}  // namespace qor::lrplugin::engine

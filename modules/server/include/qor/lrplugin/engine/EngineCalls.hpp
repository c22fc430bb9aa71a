#pragma once

// The server process's own calls into the engine library: its settings, its
// start (with the line naming the served networks and the first-run creation
// of a missing engine database), its end, the removal of plug-ins and its
// version (the request handlers' helpers call the engine in
// CommonRequests.hpp). Results are the engine's status code with its
// description; nothing here throws for an engine failure.

#include <string>
#include <vector>

#include "qor/tessiv/api/data/InitializationData.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::lrplugin::engine {

using StatusCodes = qor::tessiv::error_handling::StatusCodes;

struct EngineStatus {
  StatusCodes code = StatusCodes::SUCCESS;
  std::string description;
};

// The engine settings of the server: host "localhost", port 65536, the
// database file, automatic updates, the engine's log base, plug-in and
// shared-library path "./".
qor::tessiv::api::InitializationData engineInitializationData(std::string const& databaseFile,
                                                              std::string const& apiLogFile);

// First run: when nothing exists at `path`, makes the engine database file
// there with the full schema (the engine's sqliteCreate), so that the engine
// starts on an empty database. Anything that exists at the path is never
// touched. SUCCESS when the file exists or was made; DATABASE_FILE_MISSING
// (208) when the folder does not exist; DATABASE_CANNOT_OPEN (209) when the
// file cannot be created; UNSPECIFIED_ERROR when the schema cannot be
// written (no file is left then).
EngineStatus createMissingEngineDatabase(std::string const& path);

// qor::tessiv::api::initialize(data).
EngineStatus initialize(qor::tessiv::api::InitializationData const& data);
// The line that names the analysis roles that run trained networks and
// those that run placeholders, from the manifest the build writes beside the
// networks ("trained: ..." and "placeholder: ..." lines): "Trained networks:
// <roles>; placeholders: <roles>", or "Trained networks: not known (no
// manifest at <file>)" when the file or one of its lines is missing.
std::string servedNetworksLine(std::string const& manifestFile);

// Logs servedNetworksLine of the manifest below data.pluginPath, then
// createMissingEngineDatabase(data.databaseName), then, when that succeeds,
// initialize(data): the one start of the engine, at start-up and on
// re-initialisation, so the log names the networks whichever way it starts.
EngineStatus startEngine(qor::tessiv::api::InitializationData const& data);
// qor::tessiv::api::terminate().
EngineStatus terminate();
// qor::tessiv::api::removePlugins of the feature-extractor plug-ins named
// (no segmenter, hash mapper or tagger).
EngineStatus removeFeaturePlugins(std::vector<std::string> const& featureTypes);
// The engine library's version, "<major>.<minor>".
std::string version();

}  // namespace qor::lrplugin::engine

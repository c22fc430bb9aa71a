#pragma once

#include <functional>
#include <string>

#include "Parameters.hpp"
#include "qor/lrplugin/engine/EngineCalls.hpp"

namespace qor::lrplugin::server {

// What the start of the engine failed with: the exit code, the error line
// (stream "err") and what standard output receives.
struct EngineStartFailure {
  int exitCode;
  std::string errorText;
  std::string outputText;
};
// The row of the failure table for a non-zero engine status.
EngineStartFailure engineStartFailure(engine::EngineStatus const& status);

// Starts the engine through `start` with the server's settings (database
// folder + "/backend.db", log folder + "/tessiv_api"), reports on standard
// output and in the log, and returns 0 or the exit code of the failure.
using EngineStarter =
    std::function<engine::EngineStatus(qor::tessiv::api::InitializationData const&)>;
int initializeTessivApi(Parameters const& parameters, EngineStarter const& start);

// The start line that names the analysis roles that run trained networks and
// those that run placeholders, from the manifest the build writes beside the
// networks ("trained: ..." and "placeholder: ..." lines): "Trained networks:
// <roles>; placeholders: <roles>", or "Trained networks: not known (no
// manifest at <file>)" when the file or one of its lines is missing.
std::string servedNetworksLine(std::string const& manifestFile);

// initializeTessivApi with the engine, after the line of servedNetworksLine
// for the plug-in folder's manifest: on first run the missing engine
// database is made first (engine::createMissingEngineDatabase), then the
// engine is initialised.
int _initializeTessivApi(Parameters const& parameters);

}  // namespace qor::lrplugin::server

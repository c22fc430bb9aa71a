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

// initializeTessivApi with engine::startEngine: the line that names the
// trained and placeholder networks, on first run the missing engine
// database, then the engine.
int _initializeTessivApi(Parameters const& parameters);

}  // namespace qor::lrplugin::server

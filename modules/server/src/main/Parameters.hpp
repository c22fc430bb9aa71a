#pragma once

#include <cstdint>
#include <string>

namespace qor::lrplugin::server {

// The parsed command line; the initial values are those before parsing.
struct Parameters {
  // -p
  std::uint16_t port = 0;
  // -d: the folder of both database files
  std::string databasePath;
  // -l; "." when missing
  std::string logPath;
  // set when -l is missing
  bool testMode = false;
  // -r clears it
  bool observeLightroom = true;
  // -u
  bool update = false;
  std::string updateVersion;
  // -a: open the server database and start the engine at once
  bool openDatabase = false;
  // -s
  std::string statusFile;
};

// Fills `parameters` from the command line; false means bad usage (the
// reason is written to standard error). A -p whose argument does not begin
// with a decimal number is bad usage. Messages as the server writes them:
// "Unknown option: <code>", "Missing parameter: ..." and, in test mode,
// "TestMode activated" on standard output.
bool _getProgramParameters(int argc, char** argv, Parameters& parameters);

// Writes the usage text to standard error.
void _help(std::string const& programName);

}  // namespace qor::lrplugin::server

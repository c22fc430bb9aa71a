#pragma once

#include <cstdint>
#include <string>

namespace qor::tessiv::api {

// What differs from one installation to the next, filled by the caller of the
// engine library before initialisation; an edition builder turns it into the
// full engine settings and validates it there. The record checks nothing and
// has no behaviour: callers assign the public fields directly. A
// default-constructed record holds the defaults below; changing one record
// never changes the defaults of records made later.
struct InitializationData {
  InitializationData();

  // Host of a database server; unused by the SQLite database access.
  std::string databaseHostAddress;
  // Port of a database server; unused by the SQLite database access.
  std::uint32_t databaseTcpPort;
  // Path of the engine's database file.
  std::string databaseName;
  // Whether initialisation may bring an older schema up to date by itself.
  bool performAutomaticDatabaseUpdates;
  // Path and base name of the engine API's rotating log files.
  std::string logFilename;
  // Folder that holds the plug-in folders; the networks and data files lie
  // under it too.
  std::string pluginPath;
  // Folder handed to the neural-net factory whenever a network is created.
  std::string sharedLibrariesPath;
};

}  // namespace qor::tessiv::api

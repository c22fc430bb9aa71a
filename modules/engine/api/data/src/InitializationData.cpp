/*
 * Gives InitializationData its defaults: a local database host on TCP port 5432, automatic
 * database updates switched on, a log file name, and relative plugin and shared library paths, all
 * held in file-local constants.
 */
#include "qor/tessiv/api/data/InitializationData.hpp"

namespace qor::tessiv::api {
namespace {

// clang-format off
const std::string kDefaultDatabaseHostAddress = "localhost";
const std::string kDefaultDatabaseName        = "";
const std::string kDefaultLogFilename         = "tessiv";
const std::string kDefaultPluginPath          = "./";
const std::string kDefaultSharedLibrariesPath = "./shared-libs/";
// clang-format on

}  // namespace

InitializationData::InitializationData()
    : databaseHostAddress(kDefaultDatabaseHostAddress),
      databaseTcpPort(5432),
      databaseName(kDefaultDatabaseName),
      performAutomaticDatabaseUpdates(true),
      logFilename(kDefaultLogFilename),
      pluginPath(kDefaultPluginPath),
      sharedLibrariesPath(kDefaultSharedLibrariesPath) {}

}  // namespace qor::tessiv::api

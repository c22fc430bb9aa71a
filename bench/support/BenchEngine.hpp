#pragma once

// For the benchmarks that drive the engine's request handler on a database of
// their own: the settings file with this build's plug-in folder, and a fresh
// "backend.db" in the current folder with the engine's connections reopened
// on it. Needs the test programs' pool reset (modules/test-support/include).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "qor/algorithms/Plugin.hpp"
#include "qor/tessiv/configuration/ConfigurationInitializer.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"
#include "qor/testing/EnginePool.hpp"

namespace qor::bench {

inline std::string replacedAll(std::string text, std::string const& token,
                               std::string const& value) {
  for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at))
    text.replace(at, token.size(), value), at += value.size();
  return text;
}

// Writes the settings file `settingsTemplate` into `folder` with
// @DATA_FOLDER@ and @PLUGIN_PATH@ naming this build's plug-in folder, and
// configures the engine with it through the engine's reader.
inline void configureEngine(std::filesystem::path const& folder,
                            std::string const& settingsTemplate) {
  std::ifstream in(settingsTemplate);
  std::stringstream text;
  text << in.rdbuf();
  std::string const plugins = qor::algorithms::getPluginBasePath("").string();
  std::string const base = plugins.back() == '/' ? plugins : plugins + "/";
  std::string const settings = (folder / "settings.xml").string();
  std::ofstream(settings) << replacedAll(replacedAll(text.str(), "@DATA_FOLDER@", base + "data"),
                                         "@PLUGIN_PATH@", base);
  qor::tessiv::utility::ConfigurationInitializer<std::string>()(settings);
}

// Replaces `folder`/backend.db (the settings' database, the current folder
// being `folder`) by a new file with the full schema and reopens the engine's
// connections on it. Create request handlers after this call; one that
// fails ends the program.
inline void freshEngineDatabase(std::filesystem::path const& folder) {
  // The connections close before their files go.
  qor::testing::resetEnginePool();
  for (char const* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::filesystem::remove(folder / (std::string("backend.db") + suffix));
  }
  if (qor::tessiv::utility::sqliteCreate((folder / "backend.db").string(), true) !=
      qor::tessiv::utility::kSqliteCreateDone) {
    std::fprintf(stderr, "cannot create the engine database in %s\n", folder.c_str());
    std::exit(1);
  }
  qor::testing::enginePool().reinitialize();
}

}  // namespace qor::bench

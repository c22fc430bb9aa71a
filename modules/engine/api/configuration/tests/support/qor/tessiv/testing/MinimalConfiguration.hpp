#pragma once

// The smallest settings record the transfer accepts (no plug-ins, no
// networks, no thresholds files, empty paths), and its installation through
// the real ConfigurationInitializer, for tests of the layers that read the
// configuration.

#include <string>

#include "qor/tessiv/configuration/ApiInitializer.hpp"
#include "qor/tessiv/configuration/ConfigurationInitializer.hpp"

namespace qor::tessiv::testing {

inline api::ApiInitializer minimalSettings(std::string databaseName, bool databaseEnabled = true) {
  return api::ApiInitializer(
      /*sessionCleanupInterval=*/180, "localhost", /*databaseTcpPort=*/5432,
      std::move(databaseName), "tessivuser", "", databaseEnabled,
      /*performAutomaticDatabaseUpdates=*/false, /*lazyResourceCreation=*/true,
      /*nThreadsInitialization=*/1, /*minimumImageDimension=*/224,
      /*minimumPreviewDimensionRaw=*/1280, /*minimumPreviewDimensionDng=*/4294967295U,
      /*shallCreateThumbnails=*/false, {}, {}, {}, {}, {}, {}, {}, "", {}, /*reSortLimit=*/5000,
      /*reSortMoveLimit=*/100, {}, {}, {}, {}, {}, {}, {}, {}, api::InferenceEngine::CORE_ML, {},
      {}, {}, /*pluginPath=*/"", /*sharedLibrariesPath=*/"", /*logFilename=*/"");
}

// Installs minimalSettings(databaseName, databaseEnabled) as the process's
// configuration.
inline utility::Configuration& installConfiguration(std::string databaseName,
                                                    bool databaseEnabled = true) {
  return utility::ConfigurationInitializer<api::ApiInitializer>()(
      minimalSettings(std::move(databaseName), databaseEnabled));
}

}  // namespace qor::tessiv::testing

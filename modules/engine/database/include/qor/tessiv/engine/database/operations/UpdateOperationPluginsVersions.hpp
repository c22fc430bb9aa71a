#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 3: rebuilds plugins with version columns (foreign keys off), recording
// the given plug-in versions.
class UpdateOperationPluginsVersions : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdateOperationPluginsVersions,
    (in, PluginVersionList, pluginInfos))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 3: rebuilds plugins with version columns (foreign keys off), recording
// the given plug-in versions.
class UpdateOperationPluginsVersions : public DatabaseOperation {
 public:
  explicit UpdateOperationPluginsVersions(PluginVersionList const& pluginInfos)
      : pluginInfos_(pluginInfos) {}

  DEFINE_VISITABLE()

  PluginVersionList const& pluginInfos() const { return pluginInfos_; }

 private:
  PluginVersionList pluginInfos_;
};

}  // namespace qor::tessiv::engine::database::operations

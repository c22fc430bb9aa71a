#pragma once

#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Registers a plug-in version unless it is present.
class AddPluginOperation : public DatabaseOperation {
 public:
  AddPluginOperation(std::string const& pluginName, int const& pluginMajorVersion,
                     int const& pluginMinorVersion)
      : pluginName_(pluginName),
        pluginMajorVersion_(pluginMajorVersion),
        pluginMinorVersion_(pluginMinorVersion) {}

  DEFINE_VISITABLE()

  std::string const& pluginName() const { return pluginName_; }
  int pluginMajorVersion() const { return pluginMajorVersion_; }
  int pluginMinorVersion() const { return pluginMinorVersion_; }

 private:
  std::string pluginName_;
  int pluginMajorVersion_ = 0;
  int pluginMinorVersion_ = 0;
};

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Registers a plug-in version unless it is present.
class AddPluginOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, AddPluginOperation,
    (in, std::string, pluginName)
    (in, int,         pluginMajorVersion)
    (in, int,         pluginMinorVersion))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"

namespace qor::lrplugin::database {

// The id and stored configuration of the project `name`; read with
// CullingConfigurationResult.
class GetCullingConfigurationOperation : public DatabaseOperation {
 public:
  explicit GetCullingConfigurationOperation(std::string const& name);
};

}  // namespace qor::lrplugin::database

#pragma once

#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"
#include "qor/lrplugin/model/CullingEnumerations.hpp"

namespace qor::lrplugin::database {

// Renames the cluster `currentName` of type `type` in the project `name` to
// `newName` and marks it renamed by the user.
class RenameCullingClusterOperation : public DatabaseOperation {
 public:
  RenameCullingClusterOperation(std::string const& name, model::CullingSubcollectionType type,
                                std::string const& currentName, std::string const& newName);
};

}  // namespace qor::lrplugin::database

#pragma once

#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"

namespace qor::lrplugin::database {

// The photos and regions of the clusters named `clusterName`, of every
// subcollection type, in the project `projectName`; read with RegionsResult.
class GetRegionsOperation : public DatabaseOperation {
 public:
  GetRegionsOperation(std::string const& projectName, std::string const& clusterName);
};

}  // namespace qor::lrplugin::database

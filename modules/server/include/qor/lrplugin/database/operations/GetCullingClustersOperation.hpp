#pragma once

#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"

namespace qor::lrplugin::database {

// Every cluster of the project `name` with its photos and regions, ordered
// by cluster name and then by the order the photos were put in; read with
// CullingClustersResult.
class GetCullingClustersOperation : public DatabaseOperation {
 public:
  explicit GetCullingClustersOperation(std::string const& name);
};

}  // namespace qor::lrplugin::database

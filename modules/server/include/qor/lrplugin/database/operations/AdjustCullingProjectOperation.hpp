#pragma once

#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"
#include "qor/lrplugin/model/CullingCluster.hpp"
#include "qor/lrplugin/model/CullingConfiguration.hpp"

namespace qor::lrplugin::database {

// Replaces the configuration of the project `name` and the clusters of every
// subcollection type that occurs in `clusters`; clusters of the other types
// stay. For a project that does not exist, the first cluster fails on its
// NOT NULL project id and nothing changes.
class AdjustCullingProjectOperation : public DatabaseOperation {
 public:
  AdjustCullingProjectOperation(std::string const& name,
                                model::CullingConfiguration const& configuration,
                                std::vector<model::CullingCluster> const& clusters);
};

}  // namespace qor::lrplugin::database

#pragma once

#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"
#include "qor/lrplugin/model/CullingCluster.hpp"
#include "qor/lrplugin/model/CullingConfiguration.hpp"

namespace qor::lrplugin::database {

// Stores a new culling project: the project row under `projectId`, its
// photos and its clusters with their photos (and regions where a cluster's
// map has one), every cluster with renamed 0. Each cluster's photos go to the
// row its own insert made, even where two clusters share type and name. A
// name or id that exists already fails on its unique index and stores
// nothing.
class AddCullingProjectOperation : public DatabaseOperation {
 public:
  AddCullingProjectOperation(unsigned int projectId, std::string const& name,
                             model::CullingConfiguration const& configuration,
                             std::vector<int> const& photoIds,
                             std::vector<model::CullingCluster> const& clusters);
};

}  // namespace qor::lrplugin::database

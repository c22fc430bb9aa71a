#pragma once

#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"
#include "qor/lrplugin/model/CullingCluster.hpp"
#include "qor/lrplugin/model/CullingConfiguration.hpp"

namespace qor::lrplugin::database {

// Replaces the configuration of the project `name` and the clusters of every
// subcollection type that occurs in `clusters` or in `replacedTypes` (a type
// regrouped into no cluster at all loses its old ones); clusters of the other
// types stay. All in one transaction. For a project that does not exist, the
// first cluster fails on its NOT NULL project id and nothing changes.
class AdjustCullingProjectOperation : public DatabaseOperation {
 public:
  AdjustCullingProjectOperation(
      std::string const& name, model::CullingConfiguration const& configuration,
      std::vector<model::CullingCluster> const& clusters,
      std::vector<model::CullingSubcollectionType> const& replacedTypes = {});
};

}  // namespace qor::lrplugin::database

#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"
#include "qor/lrplugin/model/CullingEnumerations.hpp"

namespace qor::lrplugin::database {

// Deletes clusters of the project `name` (their photo relations go with
// them): every cluster of the listed types, or the clusters named in the
// listed (type, name) pairs.
class RemoveClustersFromProjectOperation : public DatabaseOperation {
 public:
  using NamedClusters = std::vector<std::pair<model::CullingSubcollectionType, std::string>>;

  RemoveClustersFromProjectOperation(std::string const& name,
                                     std::vector<model::CullingSubcollectionType> const& types);
  RemoveClustersFromProjectOperation(std::string const& name, NamedClusters const& clusters);
};

}  // namespace qor::lrplugin::database

#pragma once

#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"
#include "qor/lrplugin/model/CullingCluster.hpp"

namespace qor::lrplugin::database {

// The clusters of one project (GetCullingClustersOperation), one per
// (subcollection type, name), ordered by type and then by name. Rows of one
// key make one cluster: its photos in row order, a photo's first region, the
// renamed flag of the first row. A cluster without photos has an empty list.
// parse throws UNEXPECTED_RESULT for another number of columns than 6, and
// the subcollection type's runtime error for a type outside 1 to 7.
class CullingClustersResult final : public DatabaseResult {
 public:
  void parse(DatabaseQueryResult const& rows) override;

  std::vector<model::CullingCluster> const& clusters() const { return clusters_; }

 private:
  std::vector<model::CullingCluster> clusters_;
};

}  // namespace qor::lrplugin::database

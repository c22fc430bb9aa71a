#pragma once

#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"

namespace qor::lrplugin::database {

// The server database's schema: the tables update_steps, culling_collections,
// culling_clusters, culling_collections_photos_relation and
// culling_clusters_photos_relation with their indexes, eleven statements in
// one transaction. On a file that has them the first statement fails and
// nothing changes.
class CreateTablesOperation : public DatabaseOperation {
 public:
  CreateTablesOperation();
};

}  // namespace qor::lrplugin::database

#pragma once

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 24: index on region_relations(image_id).
class UpdateOperationAddRegionRelationsImageIdIndex : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

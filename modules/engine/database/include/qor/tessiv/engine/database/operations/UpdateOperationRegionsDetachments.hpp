/*
 * Holds no data: the operation's type by itself selects this schema step when it is handed to the
 * transaction.
 */
#pragma once

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 25: creates regions_detachments.
class UpdateOperationRegionsDetachments : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

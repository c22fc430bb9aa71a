/*
 * A field-free operation type: with no parameters, its class alone selects the step the database
 * transaction carries out.
 */
#pragma once

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 23: creates database_user_update_info.
class UpdateOperationCreateTableDatabaseUserUpdateInfo : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

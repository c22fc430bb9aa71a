#pragma once

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 8: rebuilds images without its former hash columns (foreign keys off).
class UpdateOperationImagesTableRemoveHashKeys : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

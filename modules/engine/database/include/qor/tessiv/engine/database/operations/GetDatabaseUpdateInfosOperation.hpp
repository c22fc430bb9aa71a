#pragma once

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The applied update markers, newest first (DatabaseUpdateInfosResult).
class GetDatabaseUpdateInfosOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

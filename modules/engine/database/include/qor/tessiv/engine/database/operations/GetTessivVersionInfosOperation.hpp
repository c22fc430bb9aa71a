#pragma once

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The engine version history, newest first (TessivVersionInfosResult).
class GetTessivVersionInfosOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// Ids, one per row. The parser empties it before it adds rows.
class IdsResult : public VectorDatabaseOperationResult<unsigned long long> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

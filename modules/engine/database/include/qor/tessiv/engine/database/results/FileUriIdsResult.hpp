#pragma once

#include <string>
#include <utility>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (file URI, id) pairs. The parser empties it before it adds rows.
class FileUriIdsResult
    : public VectorDatabaseOperationResult<std::pair<std::string, unsigned long long>> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

/*
 * A vector result of file URI strings, meaningful only when status() is true.
 */
#pragma once

#include <string>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// File URIs.
class FileUrisResult : public VectorDatabaseOperationResult<std::string> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

/*
 * A list result of strings, filled by the query result parser.
 */
#pragma once

#include <string>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// Texts, one per row.
class StringListResult : public VectorDatabaseOperationResult<std::string> {
 public:
  // Own tag; without it the parser would treat this class as the root.
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

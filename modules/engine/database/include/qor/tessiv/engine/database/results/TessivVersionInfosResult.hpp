/*
 * A list of version pairs filled by the parser; a version cell that is not a number throws from
 * std::stoi.
 */
#pragma once

#include <utility>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (major, minor) engine versions.
class TessivVersionInfosResult
    : public VectorDatabaseOperationResult<std::pair<unsigned int, unsigned int>> {
 public:
  // Own tag, so dispatch reaches this class's parse overload.
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

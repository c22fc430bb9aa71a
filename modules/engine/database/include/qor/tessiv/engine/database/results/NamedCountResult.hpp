/*
 * A vector of (name, count) tuples; when status() is false, the rows are not to be read.
 */
#pragma once

#include <string>
#include <tuple>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (name, count) pairs.
class NamedCountResult
    : public VectorDatabaseOperationResult<std::tuple<std::string, unsigned long long>> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

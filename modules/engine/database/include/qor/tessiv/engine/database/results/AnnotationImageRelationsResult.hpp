/*
 * A vector result of rows, to be read only when status() ends up true.
 */
#pragma once

#include <string>
#include <tuple>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (text, number) pairs.
class AnnotationImageRelationsResult
    : public VectorDatabaseOperationResult<std::tuple<std::string, unsigned long long>> {
 public:
  // Compiles only while the class is listed in the result family.
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

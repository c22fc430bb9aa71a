/*
 * A vector result of four-field tuples, the descriptor held as a float vector; read only when
 * status() is true.
 */
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (descriptor, number, number, text) per row.
class DescriptorTableResult
    : public VectorDatabaseOperationResult<
          std::tuple<std::vector<float>, unsigned long long, unsigned long long, std::string>> {
 public:
  // Needs its place in the result family list.
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

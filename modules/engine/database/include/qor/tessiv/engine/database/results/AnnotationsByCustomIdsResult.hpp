/*
 * A vector result pairing a photo's custom id with a vector of annotation names; read it only when
 * status() is true.
 */
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (custom id, annotation names) per photo.
class AnnotationsByCustomIdsResult : public VectorDatabaseOperationResult<
                                         std::tuple<unsigned long long, std::vector<std::string>>> {
 public:
  // Requires the class's entry in the result family list.
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (image id, region id, annotation names) per photo region.
class AnnotationsResult
    : public VectorDatabaseOperationResult<
          std::tuple<unsigned long long, unsigned long long, std::vector<std::string>>> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

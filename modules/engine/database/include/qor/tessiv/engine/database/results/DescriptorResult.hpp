#pragma once

#include <utility>
#include <vector>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (region id, descriptor) per stored descriptor.
class DescriptorResult
    : public VectorDatabaseOperationResult<std::pair<unsigned long long, std::vector<float>>> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

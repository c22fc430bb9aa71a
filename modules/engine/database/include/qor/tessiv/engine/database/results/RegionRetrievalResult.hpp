#pragma once

#include <tuple>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (image id, region id, distance) per matching region.
class RegionRetrievalResult : public VectorDatabaseOperationResult<
                                  std::tuple<unsigned long long, unsigned long long, float>> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

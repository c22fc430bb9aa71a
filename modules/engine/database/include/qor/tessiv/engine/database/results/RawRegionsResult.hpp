#pragma once

#include <string>
#include <tuple>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (region id, region data, region type) per region.
class RawRegionsResult : public VectorDatabaseOperationResult<
                             std::tuple<unsigned long long, std::string, unsigned int>> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

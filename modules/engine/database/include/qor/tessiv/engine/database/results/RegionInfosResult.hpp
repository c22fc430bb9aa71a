#pragma once

#include <string>
#include <tuple>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (file URI, custom id, region id, plug-in name) per region.
class RegionInfosResult
    : public VectorDatabaseOperationResult<
          std::tuple<std::string, unsigned long long, unsigned long long, std::string>> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include <string>
#include <tuple>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (file URI, custom id, region id, plug-in name, region number, region data,
// region type) per region.
class RegionsResult : public VectorDatabaseOperationResult<
                          std::tuple<std::string, unsigned long long, unsigned long long,
                                     std::string, int, std::string, unsigned int>> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

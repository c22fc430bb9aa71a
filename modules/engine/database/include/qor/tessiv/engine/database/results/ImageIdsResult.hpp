#pragma once

#include <string>
#include <tuple>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (file URI, image id, has custom id, custom id or 0) per photo. The parser
// empties it before it adds rows.
class ImageIdsResult : public VectorDatabaseOperationResult<
                           std::tuple<std::string, unsigned long long, bool, unsigned long long>> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include <string>
#include <tuple>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (image id, region data, region type, plug-in name) per region the user
// removed.
class RegionsDetachmentsResult
    : public VectorDatabaseOperationResult<
          std::tuple<unsigned long long, std::string, unsigned int, std::string>> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (image id, file URI, custom id or 0, thumbnail bytes or none) per photo.
class ImageDataResult
    : public VectorDatabaseOperationResult<std::tuple<
          unsigned long long, std::string, unsigned long long, std::vector<unsigned char>>> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

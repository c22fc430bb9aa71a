/*
 * A vector result pairing each RegisteredImage with a float-vector descriptor; its rows are not to
 * be read unless status() is true.
 */
#pragma once

#include <utility>
#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (photo, descriptor) per stored descriptor.
class DescriptorsResult
    : public VectorDatabaseOperationResult<std::pair<RegisteredImage, std::vector<float>>> {
 public:
  // Compiles only with its result family list entry.
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

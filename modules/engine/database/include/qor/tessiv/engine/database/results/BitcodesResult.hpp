/*
 * A vector result: each element pairs a RegisteredImage with its stored code as a char vector,
 * unread unless status() is true.
 */
#pragma once

#include <utility>
#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (photo, code bytes) per stored code.
class BitcodesResult
    : public VectorDatabaseOperationResult<std::pair<RegisteredImage, std::vector<char>>> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

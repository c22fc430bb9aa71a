#pragma once

#include <string>
#include <tuple>

#include "qor/tessiv/engine/ImageErrors.hpp"
#include "qor/tessiv/engine/database/results/DequeDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (file URI, custom id or 0, error code) per error photo.
class ErrorImagesResult : public DequeDatabaseOperationResult<
                              std::tuple<std::string, unsigned long long, ImageErrors>> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

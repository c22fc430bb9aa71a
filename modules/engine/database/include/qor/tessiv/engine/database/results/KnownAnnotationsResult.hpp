#pragma once

#include <string>
#include <tuple>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (annotation, plug-in name, photo count) per annotation.
class KnownAnnotationsResult
    : public VectorDatabaseOperationResult<std::tuple<std::string, std::string, unsigned int>> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// Whether something exists. Read it only when status() is true.
class ExistenceResult : public DatabaseOperationResult {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, ExistenceResult,
    (set, bool, exists, setExistence))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// One count. Read it only when status() is true.
class CountResult : public DatabaseOperationResult {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, CountResult,
    (set_copy, unsigned long long, count, setCount))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

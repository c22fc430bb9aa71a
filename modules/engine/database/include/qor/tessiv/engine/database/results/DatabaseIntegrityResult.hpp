#pragma once

#include <deque>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// The messages of an integrity check that report a fault.
class DatabaseIntegrityResult : public DatabaseOperationResult {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, DatabaseIntegrityResult,
    // The adder appends at the back without any check: duplicates stay, in
    // call order.
    (append, std::deque<std::string>, integrityErrors, addIntegrityError))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

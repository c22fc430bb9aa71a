#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 22: creates, and when fillTable is true fills, the code repair work list
// database_update_bitcodes.
class UpdateOperationInitializeRepairBitcodes : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdateOperationInitializeRepairBitcodes,
    (in,      std::vector<std::string>, featureTypes)
    (in_copy, std::string,              updateIdentifier)
    (in,      bool,                     fillTable))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

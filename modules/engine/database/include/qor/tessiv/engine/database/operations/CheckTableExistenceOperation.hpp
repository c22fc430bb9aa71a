#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Whether a table of that name exists (ExistenceResult).
class CheckTableExistenceOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, CheckTableExistenceOperation,
    (in, std::string, tableName))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

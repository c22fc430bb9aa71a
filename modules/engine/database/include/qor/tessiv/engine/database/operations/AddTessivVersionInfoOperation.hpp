#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Appends the engine's version to the version history of the database.
class AddTessivVersionInfoOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, AddTessivVersionInfoOperation,
    (in, unsigned int, tessivMajorVersion)
    (in, unsigned int, tessivMinorVersion))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

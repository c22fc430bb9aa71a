#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Records a user-level update step once.
class AddUserUpdateStepOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, AddUserUpdateStepOperation,
    (in, std::string, updateStepIdentifier))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

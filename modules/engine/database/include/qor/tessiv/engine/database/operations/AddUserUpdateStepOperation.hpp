#pragma once

#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Records a user-level update step once.
class AddUserUpdateStepOperation : public DatabaseOperation {
 public:
  explicit AddUserUpdateStepOperation(std::string const& updateStepIdentifier)
      : updateStepIdentifier_(updateStepIdentifier) {}

  DEFINE_VISITABLE()

  std::string const& updateStepIdentifier() const { return updateStepIdentifier_; }

 private:
  std::string updateStepIdentifier_;
};

}  // namespace qor::tessiv::engine::database::operations

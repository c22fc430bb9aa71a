#pragma once

#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// Whether something exists. Read it only when status() is true.
class ExistenceResult : public DatabaseOperationResult {
 public:
  DEFINE_VISITABLE()

  void setExistence(bool exists) { exists_ = exists; }
  bool const& exists() const { return exists_; }

 private:
  bool exists_ = false;
};

}  // namespace qor::tessiv::engine::database::operations

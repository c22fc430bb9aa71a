#pragma once

#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// One count. Read it only when status() is true.
class CountResult : public DatabaseOperationResult {
 public:
  DEFINE_VISITABLE()

  void setCount(unsigned long long count) { count_ = count; }
  unsigned long long count() const { return count_; }

 private:
  unsigned long long count_ = 0;
};

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include <deque>

#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// A result holding a double-ended queue of elements, appended to directly
// through elements(). Declares no tag of its own, like
// VectorDatabaseOperationResult.
template <class T>
class DequeDatabaseOperationResult : public DatabaseOperationResult {
 public:
  using ElementType = T;

  std::deque<T>& elements() { return elements_; }
  std::deque<T> const& elements() const { return elements_; }

 private:
  std::deque<T> elements_;
};

}  // namespace qor::tessiv::engine::database::operations

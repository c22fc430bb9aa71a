#pragma once

#include <utility>
#include <vector>

#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// A result holding a list of elements. Declares no tag of its own: a plain
// object of the template is handled as the root (and the parser refuses it);
// the concrete list results derive from it and add only their tag.
template <class T>
class VectorDatabaseOperationResult : public DatabaseOperationResult {
 public:
  using ElementType = T;

  std::vector<T>& elements() { return elements_; }
  std::vector<T> const& elements() const { return elements_; }

  template <class... Args>
  void emplace_back(Args&&... args) {
    elements_.emplace_back(std::forward<Args>(args)...);
  }
  void push_back(T&& element) { elements_.push_back(std::move(element)); }

 private:
  std::vector<T> elements_;
};

}  // namespace qor::tessiv::engine::database::operations

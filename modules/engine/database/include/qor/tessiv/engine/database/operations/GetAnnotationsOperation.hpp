#pragma once

#include <utility>
#include <vector>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The annotations of photos by image id. The constructor moves the ids in.
class GetAnnotationsOperation : public DatabaseOperation {
 public:
  explicit GetAnnotationsOperation(std::vector<unsigned long long> ids) : ids_(std::move(ids)) {}

  DEFINE_VISITABLE()

  std::vector<unsigned long long> const& ids() const { return ids_; }

 private:
  std::vector<unsigned long long> ids_;
};

}  // namespace qor::tessiv::engine::database::operations

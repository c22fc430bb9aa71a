#pragma once

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The file URI of one image id.
class GetFileUriOperation : public DatabaseOperation {
 public:
  explicit GetFileUriOperation(unsigned long long const& imageId) : imageId_(imageId) {}

  DEFINE_VISITABLE()

  unsigned long long imageId() const { return imageId_; }

 private:
  unsigned long long imageId_ = 0;
};

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Whether any photo (or any analysed photo) is registered.
class CheckHasImagesOperation : public DatabaseOperation {
 public:
  explicit CheckHasImagesOperation(bool analyzedOnly) : analyzedOnly_(analyzedOnly) {}

  DEFINE_VISITABLE()

  bool analyzedOnly() const { return analyzedOnly_; }

 private:
  bool analyzedOnly_ = false;
};

}  // namespace qor::tessiv::engine::database::operations

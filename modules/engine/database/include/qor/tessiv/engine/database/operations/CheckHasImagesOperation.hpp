#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Whether any photo (or any analysed photo) is registered.
class CheckHasImagesOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, CheckHasImagesOperation,
    (in, bool, analyzedOnly))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

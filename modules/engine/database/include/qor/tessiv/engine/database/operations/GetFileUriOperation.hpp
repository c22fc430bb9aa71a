#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The file URI of one image id.
class GetFileUriOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetFileUriOperation,
    (in, unsigned long long, imageId))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Deletes photos named by file URI or custom id.
class RemoveImageOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RemoveImageOperation,
    (in, std::vector<RegisteredImage>, registeredImages))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

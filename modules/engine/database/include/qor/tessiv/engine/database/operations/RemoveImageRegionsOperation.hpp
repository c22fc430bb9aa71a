#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Removes regions of a photo, recording them as removed by the user when
// addToDetachmentTable is true.
class RemoveImageRegionsOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RemoveImageRegionsOperation,
    (in, RegisteredImage,                 registeredImage)
    (in, std::vector<unsigned long long>, regionIds)
    (in, bool,                            addToDetachmentTable))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Stores the thumbnail of an image id.
class AddThumbnailOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, AddThumbnailOperation,
    (in, unsigned long long,         imageId)
    (in, std::vector<unsigned char>, thumbnailData))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

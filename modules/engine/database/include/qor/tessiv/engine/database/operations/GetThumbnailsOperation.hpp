#pragma once

#include <deque>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Reads the thumbnails of the given photos (the composer refuses more than 999).
class GetThumbnailsOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetThumbnailsOperation,
    (in, std::deque<RegisteredImage>, registeredImages))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

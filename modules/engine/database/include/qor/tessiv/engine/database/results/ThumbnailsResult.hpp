#pragma once

#include "qor/tessiv/engine/Thumbnail.hpp"
#include "qor/tessiv/engine/database/results/DequeDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// Thumbnails with the file URIs of their photos.
class ThumbnailsResult : public DequeDatabaseOperationResult<Thumbnail> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations

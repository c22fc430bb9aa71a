#pragma once

#include <deque>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Reads the thumbnails of the given photos (the composer refuses more than 999).
class GetThumbnailsOperation : public DatabaseOperation {
 public:
  explicit GetThumbnailsOperation(std::deque<RegisteredImage> const& registeredImages)
      : registeredImages_(registeredImages) {}

  DEFINE_VISITABLE()

  std::deque<RegisteredImage> const& registeredImages() const { return registeredImages_; }

 private:
  std::deque<RegisteredImage> registeredImages_;
};

}  // namespace qor::tessiv::engine::database::operations

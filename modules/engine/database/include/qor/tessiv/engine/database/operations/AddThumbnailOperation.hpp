#pragma once

#include <vector>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Stores the thumbnail of an image id.
class AddThumbnailOperation : public DatabaseOperation {
 public:
  AddThumbnailOperation(unsigned long long const& imageId,
                        std::vector<unsigned char> const& thumbnailData)
      : imageId_(imageId), thumbnailData_(thumbnailData) {}

  DEFINE_VISITABLE()

  unsigned long long imageId() const { return imageId_; }
  std::vector<unsigned char> const& thumbnailData() const { return thumbnailData_; }

 private:
  unsigned long long imageId_ = 0;
  std::vector<unsigned char> thumbnailData_;
};

}  // namespace qor::tessiv::engine::database::operations

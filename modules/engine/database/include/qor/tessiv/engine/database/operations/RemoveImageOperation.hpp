#pragma once

#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Deletes photos named by file URI or custom id.
class RemoveImageOperation : public DatabaseOperation {
 public:
  explicit RemoveImageOperation(std::vector<RegisteredImage> const& registeredImages)
      : registeredImages_(registeredImages) {}

  DEFINE_VISITABLE()

  std::vector<RegisteredImage> const& registeredImages() const { return registeredImages_; }

 private:
  std::vector<RegisteredImage> registeredImages_;
};

}  // namespace qor::tessiv::engine::database::operations

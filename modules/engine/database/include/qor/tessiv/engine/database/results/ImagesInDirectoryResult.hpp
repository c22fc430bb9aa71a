#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// The file URIs of the photos in a folder.
class ImagesInDirectoryResult : public DatabaseOperationResult {
 public:
  DEFINE_VISITABLE()

  // Appends without any check: duplicates stay, in call order.
  void addImage(std::string const& fileUri) { registeredImageFileUris_.push_back(fileUri); }
  std::vector<std::string> const& registeredImageFileUris() const {
    return registeredImageFileUris_;
  }

 private:
  std::vector<std::string> registeredImageFileUris_;
};

}  // namespace qor::tessiv::engine::database::operations

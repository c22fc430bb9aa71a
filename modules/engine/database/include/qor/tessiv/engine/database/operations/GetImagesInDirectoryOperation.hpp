#pragma once

#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The photos whose file URIs lie in a folder, optionally in its sub-folders
// too. Throws TessivException 100 for an empty folder URI, which would match
// every photo.
class GetImagesInDirectoryOperation : public DatabaseOperation {
 public:
  GetImagesInDirectoryOperation(std::string const& directory, bool isRecursive);

  DEFINE_VISITABLE()

  std::string const& directory() const { return directory_; }
  bool isRecursive() const { return isRecursive_; }

 private:
  std::string directory_;
  bool isRecursive_ = false;
};

}  // namespace qor::tessiv::engine::database::operations

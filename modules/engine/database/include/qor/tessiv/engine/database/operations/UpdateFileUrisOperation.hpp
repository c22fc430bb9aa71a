#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Moves the file URIs of photos from one folder to another. Throws
// TessivException 100 when either folder URI is empty: an empty source would
// match every photo.
class UpdateFileUrisOperation : public DatabaseOperation {
 public:
  UpdateFileUrisOperation(std::string const& sourceDirectory, std::string const& targetDirectory,
                          std::vector<std::string> const& fileUris, bool isRecursive);

  DEFINE_VISITABLE()

  std::string const& sourceDirectory() const { return sourceDirectory_; }
  std::string const& targetDirectory() const { return targetDirectory_; }
  std::vector<std::string> const& fileUris() const { return fileUris_; }
  bool isRecursive() const { return isRecursive_; }

 private:
  std::string sourceDirectory_;
  std::string targetDirectory_;
  std::vector<std::string> fileUris_;
  bool isRecursive_ = false;
};

}  // namespace qor::tessiv::engine::database::operations

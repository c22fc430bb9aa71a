// The operations that select photos by folder. A folder URI is matched as a
// prefix of the stored file URIs, so an empty one would select every photo:
// they refuse it, and an empty folder list, before anything reaches SQL.

#include "InvalidArgument.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesInDirectoryOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTexts.hpp"
#include "qor/tessiv/engine/database/operations/RemoveImageDirectoryOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateFileUrisOperation.hpp"

namespace qor::tessiv::engine::database::operations {

GetImagesInDirectoryOperation::GetImagesInDirectoryOperation(std::string const& directory,
                                                             bool isRecursive)
    : directory_(directory), isRecursive_(isRecursive) {
  if (directory_.empty()) throwInvalidArgument(texts::kImagesInDirectoryEmptyUri);
}

RemoveImageDirectoryOperation::RemoveImageDirectoryOperation(
    std::vector<Directory> const& directories)
    : directories_(directories) {
  if (directories_.empty()) throwInvalidArgument(texts::kRemoveDirectoryEmptyList);
  for (Directory const& directory : directories_) {
    if (directory.directory.empty()) throwInvalidArgument(texts::kRemoveDirectoryEmptyUri);
  }
}

UpdateFileUrisOperation::UpdateFileUrisOperation(std::string const& sourceDirectory,
                                                 std::string const& targetDirectory,
                                                 std::vector<std::string> const& fileUris,
                                                 bool isRecursive)
    : sourceDirectory_(sourceDirectory),
      targetDirectory_(targetDirectory),
      fileUris_(fileUris),
      isRecursive_(isRecursive) {
  if (sourceDirectory_.empty()) throwInvalidArgument(texts::kUpdateFileUrisEmptySource);
  if (targetDirectory_.empty()) throwInvalidArgument(texts::kUpdateFileUrisEmptyTarget);
}

}  // namespace qor::tessiv::engine::database::operations

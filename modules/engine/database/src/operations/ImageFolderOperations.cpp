// The operations that select photos by folder. A folder URI is matched as a
// prefix of the stored file URIs, so an empty one would select every photo:
// they refuse it, and an empty folder list, before anything reaches SQL.

#include "InvalidArgument.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesInDirectoryOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTexts.hpp"
#include "qor/tessiv/engine/database/operations/RemoveImageDirectoryOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateFileUrisOperation.hpp"

namespace qor::tessiv::engine::database::operations {

void GetImagesInDirectoryOperation::checkFields() const {
  if (directory_.empty()) throwInvalidArgument(texts::kImagesInDirectoryEmptyUri);
}

void RemoveImageDirectoryOperation::checkFields() const {
  if (directories_.empty()) throwInvalidArgument(texts::kRemoveDirectoryEmptyList);
  for (Directory const& directory : directories_) {
    if (directory.directory.empty()) throwInvalidArgument(texts::kRemoveDirectoryEmptyUri);
  }
}

void UpdateFileUrisOperation::checkFields() const {
  if (sourceDirectory_.empty()) throwInvalidArgument(texts::kUpdateFileUrisEmptySource);
  if (targetDirectory_.empty()) throwInvalidArgument(texts::kUpdateFileUrisEmptyTarget);
}

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Moves the file URIs of photos from one folder to another. Throws
// TessivException 100 when either folder URI is empty: an empty source would
// match every photo.
class UpdateFileUrisOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdateFileUrisOperation,
    (in, std::string,              sourceDirectory)
    (in, std::string,              targetDirectory)
    (in, std::vector<std::string>, fileUris)
    (in, bool,                     isRecursive))
  // clang-format on

 private:
  void checkFields() const;
};

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The photos whose file URIs lie in a folder, optionally in its sub-folders
// too. Throws TessivException 100 for an empty folder URI, which would match
// every photo.
class GetImagesInDirectoryOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetImagesInDirectoryOperation,
    (in, std::string, directory)
    (in, bool,        isRecursive))
  // clang-format on

 private:
  void checkFields() const;
};

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/Directory.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Deletes the photos that lie in folders. Throws TessivException 100 for an
// empty list and for a folder with an empty URI: either would otherwise reach
// the database as "delete everything" or "delete nothing" without a word.
class RemoveImageDirectoryOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RemoveImageDirectoryOperation,
    (in, std::vector<Directory>, directories))
  // clang-format on

 private:
  void checkFields() const;
};

}  // namespace qor::tessiv::engine::database::operations

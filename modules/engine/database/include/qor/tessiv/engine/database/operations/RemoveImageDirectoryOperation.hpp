#pragma once

#include <vector>

#include "qor/tessiv/engine/Directory.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Deletes the photos that lie in folders. Throws TessivException 100 for an
// empty list and for a folder with an empty URI: either would otherwise reach
// the database as "delete everything" or "delete nothing" without a word.
class RemoveImageDirectoryOperation : public DatabaseOperation {
 public:
  explicit RemoveImageDirectoryOperation(std::vector<Directory> const& directories);

  DEFINE_VISITABLE()

  std::vector<Directory> const& directories() const { return directories_; }

 private:
  std::vector<Directory> directories_;
};

}  // namespace qor::tessiv::engine::database::operations

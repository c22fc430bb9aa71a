#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Copies the whole database into a new file (SQLite's VACUUM INTO). The name
// is kept exactly as given: a path, or the URI of a PrivateCopy.
class BackupDatabaseOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, BackupDatabaseOperation,
    (in, std::string, destinationFilePath))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations

#pragma once

#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Copies the whole database into a new file (SQLite's VACUUM INTO). The path
// is kept exactly as given.
class BackupDatabaseOperation : public DatabaseOperation {
 public:
  explicit BackupDatabaseOperation(std::string const& destinationFilePath)
      : destinationFilePath_(destinationFilePath) {}

  DEFINE_VISITABLE()

  std::string const& destinationFilePath() const { return destinationFilePath_; }

 private:
  std::string destinationFilePath_;
};

}  // namespace qor::tessiv::engine::database::operations

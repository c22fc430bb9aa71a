#pragma once

#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"

namespace qor::lrplugin::database {

// Writes a compacted copy of the whole database to `targetPath` (SQLite's
// VACUUM INTO, which fails on an existing file that is not empty): a path, or
// the URI of a PrivateCopy. The Database refuses a target that is its own
// file or one of its companions.
class BackupDatabaseOperation : public DatabaseOperation {
 public:
  explicit BackupDatabaseOperation(std::string const& targetPath);

  std::vector<std::string> writtenFiles() const override;
};

}  // namespace qor::lrplugin::database

#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Backs up both databases.
class BackupDatabaseRequest : public TypedRequest<BackupDatabaseRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, BackupDatabaseRequest,
    // target of the engine database
    (set, std::string, backendBackupPath, setBackendBackupPath)
    // target of the server's own database
    (set, std::string, searchBackupPath,  setSearchBackupPath))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling

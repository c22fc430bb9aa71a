#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/DatabaseRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/BackupDatabaseRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Copies the server database, then the engine database, to the two paths of
// the request. Paths that are equal or name a live database file (or its
// companions) are refused with ErrorResponse 3 before anything is written; a
// path where something other than a regular file of this user lies (a
// folder, link, FIFO, device node, another user's file) with ErrorResponse
// 200. Both copies are written, readable by this user only, under temporary
// names beside their targets (listed in the database folder's backup
// journal) and renamed over the targets only once both are complete, so a
// failed or interrupted backup leaves the earlier files in place. Refuses to
// run before initialize().
class RequestHandlerBackupDatabase final : public DatabaseRequestHandler<BackupDatabaseRequest> {
 public:
  using DatabaseRequestHandler::DatabaseRequestHandler;

  using RequestHandler::handleRequest;
  std::string getName() const override { return "RequestHandlerBackupDatabase"; }
  std::unique_ptr<BaseResponse> handleRequest(BackupDatabaseRequest const& request) override;
};

}  // namespace qor::lrplugin::request_handling::request_handler

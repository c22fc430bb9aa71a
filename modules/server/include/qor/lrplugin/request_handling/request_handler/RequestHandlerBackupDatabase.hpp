#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "qor/lrplugin/database/Database.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/BackupDatabaseRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Copies the server database, then the engine database, to the two paths of
// the request. Paths that are equal or name a live database file (or its
// companions) are refused with ErrorResponse 3 before anything is written.
// Refuses to run before initialize().
class RequestHandlerBackupDatabase final : public RequestHandler<BackupDatabaseRequest> {
 public:
  using RequestHandler::handleRequest;
  RequestHandlerBackupDatabase(std::shared_ptr<std::mutex> statusMutex,
                               std::shared_ptr<Status> status,
                               std::shared_ptr<std::mutex> requestHandlerStatusMutex,
                               std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
                               std::shared_ptr<database::Database> database)
      : RequestHandler(std::move(statusMutex), std::move(status),
                       std::move(requestHandlerStatusMutex), std::move(requestHandlerStatus)),
        database_(std::move(database)) {}

  std::string getName() const override { return "RequestHandlerBackupDatabase"; }
  std::unique_ptr<BaseResponse> handleRequest(BackupDatabaseRequest const& request) override;

 private:
  std::shared_ptr<database::Database> database_;
};

}  // namespace qor::lrplugin::request_handling::request_handler

#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "qor/lrplugin/database/Database.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// The base of the handlers that work on the server database: a
// RequestHandler that also holds it. The culling handlers, whose projects
// are stored there, are built on it; every culling handler refuses to run
// before initialize() and answers its failures as its own header says: an
// engine failure and a database failure through the translated
// ErrorResponse, anything else logged to "err" and answered with
// ErrorResponse 1.
template <class TRequest>
class DatabaseRequestHandler : public RequestHandler<TRequest> {
 public:
  DatabaseRequestHandler(std::shared_ptr<std::mutex> statusMutex, std::shared_ptr<Status> status,
                         std::shared_ptr<std::mutex> requestHandlerStatusMutex,
                         std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
                         std::shared_ptr<database::Database> database)
      : RequestHandler<TRequest>(std::move(statusMutex), std::move(status),
                                 std::move(requestHandlerStatusMutex),
                                 std::move(requestHandlerStatus)),
        database_(std::move(database)) {}

 protected:
  std::shared_ptr<database::Database> database_;
};

}  // namespace qor::lrplugin::request_handling::request_handler

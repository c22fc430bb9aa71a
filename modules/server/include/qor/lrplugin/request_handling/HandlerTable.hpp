#pragma once

// The handler sets of the workers as tables of rows: a request type, the
// class name of its handler and the factory that makes one. A row whose
// factory is empty has no handler class: its type still belongs to the
// worker's set, so its requests are taken and answered with the
// "no request handler" ErrorResponse (code 1) at once instead of waiting
// for a worker that never comes. Every row of the server's own tables has a
// factory; the empty one is a safeguard for tables that tests pass. The server's own tables are in
// request_handler/ServerHandlerTables.hpp; tests and benchmarks pass tables
// of their own.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qor/lrplugin/Status.hpp"
#include "qor/lrplugin/database/Database.hpp"
#include "qor/lrplugin/request_handling/PhotoAnalysisStatus.hpp"
#include "qor/lrplugin/request_handling/RequestHandlerStatus.hpp"
#include "qor/lrplugin/request_handling/request_handler/IRequestHandler.hpp"

namespace qor::lrplugin::request_handling {

// What a factory may hand to a handler's constructor: the four objects every
// handler takes (status mutex, status, handler-status mutex, handler status),
// then the extra ones some take.
struct HandlerContext {
  std::shared_ptr<std::mutex> statusMutex;
  std::shared_ptr<Status> status;
  std::shared_ptr<std::mutex> handlerStatusMutex;
  std::shared_ptr<RequestHandlerStatus> handlerStatus;
  std::shared_ptr<PhotoAnalysisStatus> photoAnalysisStatus;
  std::shared_ptr<database::Database> database;
  // Cancels the photo batches of every worker of the server.
  std::function<void()> cancelInitialization;
};

using HandlerFactory =
    std::function<std::unique_ptr<request_handler::IRequestHandler>(HandlerContext const&)>;

struct HandlerRow {
  std::uint8_t type;
  std::string className;
  // Empty for a type that no handler class answers.
  HandlerFactory factory;
};

using HandlerTable = std::vector<HandlerRow>;

// The control set (served by the two control workers only) and the general
// set (every other worker).
//
// `answeredAtOnce` names types of the control set that the HTTP thread which
// read the request answers itself, by a handler object of the type's own
// row, without the queues (AtOnceAnswers in Worker.hpp): only handlers that
// read or set shared records under short locks and never wait, load or call
// the engine belong there, since many HTTP threads run them at once.
struct HandlerTables {
  HandlerTable control;
  HandlerTable general;
  std::vector<std::uint8_t> answeredAtOnce = {};
};

// Factories for the constructor shapes of the handler classes.
namespace factory {

// (the four common objects)
template <class Handler>
std::unique_ptr<request_handler::IRequestHandler> common(HandlerContext const& c) {
  return std::make_unique<Handler>(c.statusMutex, c.status, c.handlerStatusMutex, c.handlerStatus);
}
// (the four, the photo analysis status)
template <class Handler>
std::unique_ptr<request_handler::IRequestHandler> withPhotoAnalysisStatus(HandlerContext const& c) {
  return std::make_unique<Handler>(c.statusMutex, c.status, c.handlerStatusMutex, c.handlerStatus,
                                   c.photoAnalysisStatus);
}
// (the four, the server database)
template <class Handler>
std::unique_ptr<request_handler::IRequestHandler> withDatabase(HandlerContext const& c) {
  return std::make_unique<Handler>(c.statusMutex, c.status, c.handlerStatusMutex, c.handlerStatus,
                                   c.database);
}
// (the four, the photo analysis status, the server database)
template <class Handler>
std::unique_ptr<request_handler::IRequestHandler> withPhotoAnalysisStatusAndDatabase(
    HandlerContext const& c) {
  return std::make_unique<Handler>(c.statusMutex, c.status, c.handlerStatusMutex, c.handlerStatus,
                                   c.photoAnalysisStatus, c.database);
}
// (the four, the photo analysis status, the cancel callback)
template <class Handler>
std::unique_ptr<request_handler::IRequestHandler> withCancelCallback(HandlerContext const& c) {
  return std::make_unique<Handler>(c.statusMutex, c.status, c.handlerStatusMutex, c.handlerStatus,
                                   c.photoAnalysisStatus, c.cancelInitialization);
}

}  // namespace factory

}  // namespace qor::lrplugin::request_handling

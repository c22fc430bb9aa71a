#pragma once

// The convention every request handler follows, written once: the shared
// lock, the guards of the request's row, the database failure text and the
// catch clauses. Included by the sources that define handlers.

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include <boost/thread/locks.hpp>

#include "CoreTexts.hpp"
#include "HandlerGuards.hpp"
#include "OperationRuns.hpp"
#include "qor/tessiv/engine/core/RequestHandler.hpp"
#include "qor/tessiv/engine/messages/replies/AsyncTaskIdReply.hpp"
#include "qor/tessiv/engine/messages/replies/StatusReply.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

// A text constant as the string a message is built from.
inline std::string _text(std::string_view text) { return std::string(text); }

// StatusReply(0, "<Request> was successful").
template <class Request>
std::unique_ptr<messages::Reply> succeeded() {
  return std::make_unique<messages::StatusReply>(
      error_handling::SUCCESS, className<Request>() + std::string(texts::kWasSuccessful));
}

// The convention's database step for routines outside the handler: runs the
// operation; a failed one throws 203 "RequestHandler: <Request>:
// <Operation>: <description>".
template <class Request, class Operation, class Transaction>
void runFor(Transaction& transaction, Operation const& operation,
            database::operations::DatabaseOperationResult& result) {
  runOrThrow(transaction, operation, result, operationFailurePrefix<Request, Operation>());
}

template <class Transaction>
template <class Request>
void RequestHandler<Transaction>::throwIfGuarded() const {
  constexpr Guards guards = kGuardsOf<Request>;
  if constexpr ((guards & kResetGuard) != 0) throwIfReset();
  if constexpr ((guards & kDatabaseGuard) != 0) throwIfDatabaseDisabled();
  if constexpr ((guards & kResourcesGuard) != 0) throwIfResourcesNotLoaded();
}

template <class Transaction>
template <class Request, class Body>
auto RequestHandler<Transaction>::answer(Body&& body, std::string_view failurePrefix) -> Reply {
  boost::shared_lock<boost::shared_mutex> const lock = _sharedLock();
  try {
    throwIfGuarded<Request>();
    return body();
  } catch (error_handling::TessivException const& e) {
    return std::make_unique<messages::StatusReply>(e.statusCode(),
                                                   std::string(failurePrefix) + e.description());
  } catch (std::exception const& e) {
    return std::make_unique<messages::StatusReply>(error_handling::UNSPECIFIED_ERROR,
                                                   std::string(failurePrefix) + e.what());
  }
}

template <class Transaction>
template <class Request, class TaskWork>
auto RequestHandler<Transaction>::inlineOrAsTask(AsyncTaskType const& type, Request const& request,
                                                 TaskWork work) -> Reply {
  if (request.asynchronous()) {
    unsigned long long const id = handleAsynchronously(
        type, [work, copy = Request(request)](AsyncTask& task) { return work(task, copy); });
    return std::make_unique<messages::AsyncTaskIdReply>(id);
  }
  AsyncTask local(type);
  return work(local, request);
}

template <class Transaction>
template <class Request, class Operation>
void RequestHandler<Transaction>::run(Operation const& operation,
                                      database::operations::DatabaseOperationResult& result) {
  runFor<Request>(transaction_, operation, result);
}

}  // namespace qor::tessiv::engine

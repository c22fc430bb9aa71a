#pragma once

// The convention every request handler follows, written once: the shared
// lock, the guards of the request's row, the database failure text and the
// catch clauses. Included by the sources that define handlers.

#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include <boost/core/demangle.hpp>
#include <boost/thread/locks.hpp>

#include "CoreTexts.hpp"
#include "HandlerGuards.hpp"
#include "qor/tessiv/engine/core/RequestHandler.hpp"
#include "qor/tessiv/engine/messages/replies/StatusReply.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

// The name of class T without its namespaces ("OptimizeDatabaseRequest"),
// as the failure and success texts name requests and operations.
template <class T>
std::string className() {
  std::string const name = boost::core::demangle(typeid(T).name());
  std::size_t const colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

// StatusReply(0, "<Request> was successful").
template <class Request>
std::unique_ptr<messages::Reply> succeeded() {
  return std::make_unique<messages::StatusReply>(
      error_handling::SUCCESS, className<Request>() + std::string(texts::kWasSuccessful));
}

// "RequestHandler: <Request>: <Operation>: " before a failed operation's text.
template <class Request, class Operation>
std::string operationFailurePrefix() {
  return std::string(texts::kHandler) + className<Request>() + std::string(texts::kSeparator) +
         className<Operation>() + std::string(texts::kSeparator);
}

// The convention's database step for routines outside the handler: runs the
// operation; a failed one throws 203 "RequestHandler: <Request>:
// <Operation>: <description>".
template <class Request, class Operation, class Transaction>
void runFor(Transaction& transaction, Operation const& operation,
            database::operations::DatabaseOperationResult& result) {
  transaction(operation, result);
  if (!result.status()) {
    throw error_handling::TessivException(
        error_handling::DATABASE_OPERATION_FAILED,
        operationFailurePrefix<Request, Operation>() + result.description());
  }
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
template <class Request, class Operation>
void RequestHandler<Transaction>::run(Operation const& operation,
                                      database::operations::DatabaseOperationResult& result) {
  runFor<Request>(transaction_, operation, result);
}

}  // namespace qor::tessiv::engine

// The convention every request handler follows.

#include "HandlerConvention.hpp"

#include <exception>
#include <utility>

#include "OperationRuns.hpp"
#include "qor/tessiv/engine/core/AsyncTask.hpp"
#include "qor/tessiv/engine/messages/replies/AsyncTaskIdReply.hpp"

namespace qor::tessiv::engine {

// The empty block locks `gate` and releases it at once, so a request never keeps the gate while it
// waits for or holds the shared lock; it only queues behind whoever holds the gate.
SharedHold sharedHold(std::mutex& gate, std::shared_mutex& mutex) {
  { std::lock_guard<std::mutex> const pass(gate); }
  return SharedHold(mutex);
}

void throwIfGuarded(Handler const& handler, Guards guards) {
  if ((guards & kResetGuard) != 0) handler.throwIfReset();
  if ((guards & kDatabaseGuard) != 0) handler.throwIfDatabaseDisabled();
  if ((guards & kResourcesGuard) != 0) handler.throwIfResourcesNotLoaded();
}

Handler::Reply answer(Handler const& handler, SharedHold hold, Guards guards,
                      std::function<Handler::Reply()> const& body, std::string_view failurePrefix) {
  // Moving the hold into a local makes the lock's release point definite: it is released when
  // `answer` returns, after the reply has been built, including a reply built in a catch clause.
  SharedHold const held = std::move(hold);
  // The guards run inside the try, so their 117, 201 or 127 becomes a StatusReply like any failure
  // of `body`.
  try {
    throwIfGuarded(handler, guards);
    return body();
  } catch (error_handling::TessivException const& e) {
    return std::make_unique<messages::StatusReply>(e.statusCode(),
                                                   std::string(failurePrefix) + e.description());
  } catch (std::exception const& e) {
    return std::make_unique<messages::StatusReply>(error_handling::UNSPECIFIED_ERROR,
                                                   std::string(failurePrefix) + e.what());
  }
}

void run(EngineTransaction& transaction, std::type_info const& request,
         database::operations::DatabaseOperation const& operation,
         database::operations::DatabaseOperationResult& result) {
  // `typeid(operation)` supplies the operation's class name for the failure text.
  runOrThrow(transaction, operation, result, operationFailurePrefix(request, typeid(operation)));
}

Handler::Reply inlineOrAsTask(Handler& handler, AsyncTaskType const& type, bool asynchronous,
                              Handler::Work const& work) {
  if (asynchronous) {
    unsigned long long const id = handler.handleAsynchronously(type, work);
    return std::make_unique<messages::AsyncTaskIdReply>(id);
  }
  // The work runs synchronously on this stack-local task, and its reply is returned directly.
  AsyncTask local(type);
  return work(local);
}

}  // namespace qor::tessiv::engine

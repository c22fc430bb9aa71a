#pragma once

// The convention every request handler follows, written once: the shared
// lock, the guards of the request's row, the database failure text and the
// catch clauses. Included by the sources that define handlers. Plain
// functions over the engine's transaction (HandlerConvention.cpp); a handler
// passes them what they read of it.

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <typeinfo>

#include "CoreTexts.hpp"
#include "HandlerGuards.hpp"
#include "OperationRuns.hpp"
#include "qor/tessiv/engine/core/RequestHandler.hpp"
#include "qor/tessiv/engine/messages/replies/StatusReply.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

using Handler = RequestHandler<EngineTransaction>;
// The handler lock held shared: by a request for its whole call, reply
// included, and by a task's thread for its whole work.
using SharedHold = std::shared_lock<std::shared_mutex>;

// A text constant as the string a message is built from.
inline std::string _text(std::string_view text) { return std::string(text); }

// StatusReply(0, "<Request> was successful").
template <class Request>
std::unique_ptr<messages::Reply> succeeded() {
  return std::make_unique<messages::StatusReply>(error_handling::SUCCESS,
                                                 texts::wasSuccessful(className<Request>()));
}

// The handler lock taken shared after passing `gate` (locked and released at
// once): a reset or reinitialisation waiting for the lock holds the gate, so
// requests that arrive meanwhile queue behind it.
SharedHold sharedHold(std::mutex& gate, std::shared_mutex& mutex);

// The checks of a row of the guard table, in the order reset (117),
// database (201), resources (127).
void throwIfGuarded(Handler const& handler, Guards guards);

// The convention: `hold` is kept for the whole call; the guards, then
// `body`, whose reply is the answer. A TessivException becomes
// StatusReply(code, failurePrefix + description), another std::exception
// StatusReply(1, failurePrefix + what()).
Handler::Reply answer(Handler const& handler, SharedHold hold, Guards guards,
                      std::function<Handler::Reply()> const& body,
                      std::string_view failurePrefix = {});

// The handlers' database step: runs the operation; a failed one throws 203
// "RequestHandler: <request>: <Operation>: <description>", `request` naming
// the request class the text is about.
void run(EngineTransaction& transaction, std::type_info const& request,
         database::operations::DatabaseOperation const& operation,
         database::operations::DatabaseOperationResult& result);

// For a request that may run as a task: with `asynchronous`, `work` runs as
// a new task of `type` (handler.handleAsynchronously) and the reply is the
// task's AsyncTaskIdReply; otherwise it runs at once on a task of its own
// and its reply is the answer. `work` owns what it reads (a copy of the
// request), since a task outlives the request.
Handler::Reply inlineOrAsTask(Handler& handler, AsyncTaskType const& type, bool asynchronous,
                              Handler::Work const& work);

}  // namespace qor::tessiv::engine

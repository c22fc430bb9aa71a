#pragma once

// How the engine runs one database operation and names it when it fails,
// written once for the handlers, the checks, the routines beside them and
// the retrieval session: a failed operation throws a TessivException whose
// text is the caller's prefix followed by the operation's description.

#include <string>
#include <string_view>
#include <typeinfo>

#include "CoreTexts.hpp"
#include "qor/tessiv/engine/core/EngineTransaction.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

// The name of a class without its namespaces ("OptimizeDatabaseRequest"),
// as the failure and success texts name requests and operations.
std::string className(std::type_info const& type);
template <class T>
std::string className() {
  return className(typeid(T));
}

// "<before><Operation>: ", the text before a failed operation's description;
// `before` names who ran it ("RequestHandler: ", or a request as well).
std::string operationPrefix(std::type_info const& operation, std::string_view before = {});
template <class Operation>
std::string operationPrefix(std::string_view before = {}) {
  return operationPrefix(typeid(Operation), before);
}

// "RequestHandler: <Request>: "
std::string requestPrefix(std::type_info const& request);
template <class Request>
std::string requestPrefix() {
  return requestPrefix(typeid(Request));
}

// "RequestHandler: <Request>: <Operation>: " before a failed operation's text.
std::string operationFailurePrefix(std::type_info const& request, std::type_info const& operation);
template <class Request, class Operation>
std::string operationFailurePrefix() {
  return operationFailurePrefix(typeid(Request), typeid(Operation));
}

// Runs the operation; a failed one throws `code` with "<prefix><description>".
void runOrThrow(EngineTransaction& transaction,
                database::operations::DatabaseOperation const& operation,
                database::operations::DatabaseOperationResult& result, std::string_view prefix,
                error_handling::StatusCodes code = error_handling::DATABASE_OPERATION_FAILED);

}  // namespace qor::tessiv::engine

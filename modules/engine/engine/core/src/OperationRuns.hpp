#pragma once

// How the engine runs one database operation and names it when it fails,
// written once for the handlers, the checks, the routines beside them and
// the retrieval session: a failed operation throws a TessivException whose
// text is the caller's prefix followed by the operation's description.

#include <string>
#include <string_view>
#include <typeinfo>

#include <boost/core/demangle.hpp>

#include "CoreTexts.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"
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

// "<before><Operation>: ", the text before a failed operation's description;
// `before` names who ran it ("RequestHandler: ", or a request as well).
template <class Operation>
std::string operationPrefix(std::string_view before = {}) {
  return std::string(before) + className<Operation>() + std::string(texts::kSeparator);
}

// "RequestHandler: <Request>: "
template <class Request>
std::string requestPrefix() {
  return std::string(texts::kHandler) + className<Request>() + std::string(texts::kSeparator);
}

// "RequestHandler: <Request>: <Operation>: " before a failed operation's text.
template <class Request, class Operation>
std::string operationFailurePrefix() {
  return operationPrefix<Operation>(requestPrefix<Request>());
}

// Runs the operation; a failed one throws `code` with "<prefix><description>".
template <class Transaction>
void runOrThrow(Transaction& transaction, database::operations::DatabaseOperation const& operation,
                database::operations::DatabaseOperationResult& result, std::string_view prefix,
                error_handling::StatusCodes code = error_handling::DATABASE_OPERATION_FAILED) {
  transaction(operation, result);
  if (!result.status()) {
    throw error_handling::TessivException(code, std::string(prefix) + result.description());
  }
}

}  // namespace qor::tessiv::engine

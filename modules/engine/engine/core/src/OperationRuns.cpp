// Running one database operation and naming it when it fails.

#include "OperationRuns.hpp"

#include <boost/core/demangle.hpp>

#include "CoreTexts.hpp"

namespace qor::tessiv::engine {

// Keeps what follows the last "::" of the demangled name; for example
// "qor::tessiv::engine::messages::OptimizeDatabaseRequest" gives "OptimizeDatabaseRequest", and a
// name without "::" is returned whole.
std::string className(std::type_info const& type) {
  std::string const name = boost::core::demangle(type.name());
  std::size_t const colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string operationPrefix(std::type_info const& operation, std::string_view before) {
  return std::string(before) + className(operation) + std::string(texts::kSeparator);
}

std::string requestPrefix(std::type_info const& request) {
  return std::string(texts::kHandler) + className(request) + std::string(texts::kSeparator);
}

std::string operationFailurePrefix(std::type_info const& request, std::type_info const& operation) {
  return operationPrefix(operation, requestPrefix(request));
}

void runOrThrow(EngineTransaction& transaction,
                database::operations::DatabaseOperation const& operation,
                database::operations::DatabaseOperationResult& result, std::string_view prefix,
                error_handling::StatusCodes code) {
  // The transaction fills result, and only its status decides failure; the thrown text is the
  // prefix followed by the result's own description.
  transaction(operation, result);
  if (!result.status()) {
    throw error_handling::TessivException(code, std::string(prefix) + result.description());
  }
}

}  // namespace qor::tessiv::engine

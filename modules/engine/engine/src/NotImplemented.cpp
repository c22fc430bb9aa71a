/*
 * Throws the errors used when a request, reply, database operation or operation result reaches
 * code that has no specific overload for it. Only the request case throws TessivException with
 * NOT_IMPLEMENTED and appends the request's type name. The other three throw std::runtime_error
 * with a fixed text.
 */
#include "qor/tessiv/engine/NotImplemented.hpp"

#include <stdexcept>
#include <string>
#include <string_view>

#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

namespace {

// The texts callers and logs see, exactly.
constexpr std::string_view kRequestNotImplemented =
    "RequestHandler: handle is not implemented for this Request or Request is missing "
    "DEFINE_VISITABLE(): ";
constexpr std::string_view kReplyNotImplemented =
    "ApiResponseComposer: composeResponse is not implemented for this Reply";
constexpr std::string_view kOperationNotImplemented =
    "QueryComposer: composeQuery is not implemented for this Operation (DatabaseOperation)";
constexpr std::string_view kResultNotImplemented =
    "QueryResultParser: parse is not implemented for this OperationResult";

}  // namespace

// type_info::name is implementation-defined, so the appended name may be a mangled type name.
void throwRequestNotImplemented(std::type_info const& requestType) {
  throw error_handling::TessivException(error_handling::NOT_IMPLEMENTED,
                                        std::string(kRequestNotImplemented) + requestType.name());
}

void throwReplyNotImplemented() { throw std::runtime_error(std::string(kReplyNotImplemented)); }

void throwOperationNotImplemented() {
  throw std::runtime_error(std::string(kOperationNotImplemented));
}

void throwOperationResultNotImplemented() {
  throw std::runtime_error(std::string(kResultNotImplemented));
}

}  // namespace qor::tessiv::engine

#include "qor/tessiv/engine/NotImplemented.hpp"

#include <stdexcept>
#include <string>

#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

namespace {

// The texts callers and logs see, exactly.
constexpr char const* _requestText =
    "RequestHandler: handle is not implemented for this Request or Request is missing "
    "DEFINE_VISITABLE(): ";
constexpr char const* _replyText =
    "ApiResponseComposer: composeResponse is not implemented for this Reply";
constexpr char const* _operationText =
    "QueryComposer: composeQuery is not implemented for this Operation (DatabaseOperation)";
constexpr char const* _resultText =
    "QueryResultParser: parse is not implemented for this OperationResult";

}  // namespace

void throwRequestNotImplemented(std::type_info const& requestType) {
  throw error_handling::TessivException(error_handling::NOT_IMPLEMENTED,
                                        std::string(_requestText) + requestType.name());
}

void throwReplyNotImplemented() { throw std::runtime_error(_replyText); }

void throwOperationNotImplemented() { throw std::runtime_error(_operationText); }

void throwOperationResultNotImplemented() { throw std::runtime_error(_resultText); }

}  // namespace qor::tessiv::engine

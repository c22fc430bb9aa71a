#pragma once

// The "not implemented" answers of the four dispatching visitors: each
// visitor's handler for its family's root calls one of these. An object lands
// there when its class has no handler of its own (a class without
// DEFINE_VISITABLE(), a plain root object, or a class no table lists).

#include <typeinfo>

namespace qor::tessiv::engine {

// Request handler: throws TessivException 116 whose text ends with the
// run-time type name of the request's concrete class.
[[noreturn]] void throwRequestNotImplemented(std::type_info const& requestType);

// Response composer: throws std::runtime_error.
[[noreturn]] void throwReplyNotImplemented();

// Query composer: throws std::runtime_error.
[[noreturn]] void throwOperationNotImplemented();

// Query result parser: throws std::runtime_error.
[[noreturn]] void throwOperationResultNotImplemented();

}  // namespace qor::tessiv::engine

#pragma once

#include <string>

#include "qor/tessiv/engine/Visitor.hpp"

namespace qor::tessiv::engine::testing {

// The invoker of the test visitors whose handler overloads are named handle
// and answer a text. Refuses to compile for a listed class without a handle
// overload of its own.
struct HandleInvoker {
  template <class V, class T, class... Args>
  static std::string invoke(V& visitor, T& query, Args&&...) {
    static_assert(
        requires(OwnOverload<T> own) { visitor.handle(own); },
        "QueryHandler: a listed query has no handle overload of its own");
    return visitor.handle(query);
  }
};

}  // namespace qor::tessiv::engine::testing

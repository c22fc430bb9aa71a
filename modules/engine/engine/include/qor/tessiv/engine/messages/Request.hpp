#pragma once

#include "qor/tessiv/engine/Visitable.hpp"
#include "qor/tessiv/engine/messages/RequestList.hpp"

namespace qor::tessiv::engine::messages {

// Root of the engine's request messages. Requests are plain data built by the
// API request parser and read by the request handler, which dispatches them
// by tag to the overload of their class. Holds no data.
class Request : public VisitableBase<Request> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::messages

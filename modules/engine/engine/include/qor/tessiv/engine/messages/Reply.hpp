#pragma once

#include "qor/tessiv/engine/Visitable.hpp"
#include "qor/tessiv/engine/messages/ReplyList.hpp"

namespace qor::tessiv::engine::messages {

// Root of the engine's reply messages: every request is answered by one reply,
// which the API response composer dispatches by tag. Holds no data; a plain
// Reply reaches the composer's "not implemented" answer.
class Reply : public VisitableBase<Reply> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::messages

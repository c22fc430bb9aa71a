#pragma once

#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// One id.
class IdReply : public Reply {
 public:
  explicit IdReply(unsigned long long const& id);
  ~IdReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(unsigned long long, id)
};

}  // namespace qor::tessiv::engine::messages

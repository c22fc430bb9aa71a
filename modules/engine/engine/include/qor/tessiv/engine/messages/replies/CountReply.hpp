#pragma once

#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// A number of items.
class CountReply : public Reply {
 public:
  explicit CountReply(unsigned long long count);
  ~CountReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(unsigned long long, count)
};

}  // namespace qor::tessiv::engine::messages

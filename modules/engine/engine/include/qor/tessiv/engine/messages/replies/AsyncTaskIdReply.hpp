#pragma once

#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The id of a started asynchronous task.
class AsyncTaskIdReply : public Reply {
 public:
  explicit AsyncTaskIdReply(unsigned long long const& taskId);
  ~AsyncTaskIdReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(unsigned long long, taskId)
};

}  // namespace qor::tessiv::engine::messages

#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The id of a started asynchronous task.
class AsyncTaskIdReply : public Reply {
 public:
  ~AsyncTaskIdReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, AsyncTaskIdReply,
    (in, unsigned long long, taskId))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages

#pragma once

#include <utility>

#include "qor/tessiv/engine/AsyncTaskStatus.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The state of an asynchronous task and its progress (work done, total work).
class AsyncTaskStatusReply : public Reply {
 public:
  // (work done, total work)
  using Progress = std::pair<float, float>;

  AsyncTaskStatusReply(AsyncTaskStatus const& status, Progress const& progress);
  ~AsyncTaskStatusReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(AsyncTaskStatus, status)
  QOR_MESSAGE_FIELD(Progress, progress)
};

}  // namespace qor::tessiv::engine::messages

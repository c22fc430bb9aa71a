#pragma once

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Cancels an asynchronous task.
class CancelAsyncTaskRequest : public Request {
 public:
  explicit CancelAsyncTaskRequest(unsigned long long const& taskId);
  ~CancelAsyncTaskRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(unsigned long long, taskId)
};

}  // namespace qor::tessiv::engine::messages

#pragma once

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The status and progress of an asynchronous task.
class GetAsyncTaskStatusRequest : public Request {
 public:
  explicit GetAsyncTaskStatusRequest(unsigned long long const& taskId);
  ~GetAsyncTaskStatusRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(unsigned long long, taskId)
};

}  // namespace qor::tessiv::engine::messages

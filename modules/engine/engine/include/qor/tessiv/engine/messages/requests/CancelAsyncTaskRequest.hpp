#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Cancels an asynchronous task.
class CancelAsyncTaskRequest : public Request {
 public:
  ~CancelAsyncTaskRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, CancelAsyncTaskRequest,
    (in, unsigned long long, taskId))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages

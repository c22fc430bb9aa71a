#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// The status and progress of an asynchronous task.
class GetAsyncTaskStatusRequest : public Request {
 public:
  ~GetAsyncTaskStatusRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetAsyncTaskStatusRequest,
    (in, unsigned long long, taskId))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages

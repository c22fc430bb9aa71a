#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/AsyncTaskType.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// The reply of a finished asynchronous task of the expected type.
class GetAsyncTaskResultRequest : public Request {
 public:
  ~GetAsyncTaskResultRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetAsyncTaskResultRequest,
    (in, unsigned long long, taskId)
    (in, AsyncTaskType,      asyncTaskType))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages

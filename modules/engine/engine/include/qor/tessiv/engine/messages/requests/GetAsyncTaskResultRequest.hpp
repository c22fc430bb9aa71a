#pragma once

#include "qor/tessiv/engine/AsyncTaskType.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The reply of a finished asynchronous task of the expected type.
class GetAsyncTaskResultRequest : public Request {
 public:
  GetAsyncTaskResultRequest(unsigned long long const& taskId, AsyncTaskType const& asyncTaskType);
  ~GetAsyncTaskResultRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(unsigned long long, taskId)
  QOR_MESSAGE_FIELD(AsyncTaskType, asyncTaskType)
};

}  // namespace qor::tessiv::engine::messages

#pragma once

#include <cstdint>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Cancels an asynchronous engine task.
class CancelAsyncTaskRequest : public TypedRequest<CancelAsyncTaskRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, CancelAsyncTaskRequest,
    (set, std::uint32_t, taskId, setTaskId, 0))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling

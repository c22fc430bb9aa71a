#pragma once

#include <cstdint>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/ServerConstants.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// The state and progress of an asynchronous engine task.
class AsyncTaskStatusResponse : public TypedResponse<AsyncTaskStatusResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, AsyncTaskStatusResponse,
    (in, AsyncTaskStatus, status)
    // 0 to 100
    (in, std::uint8_t,    progress))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling

#pragma once

#include <cstdint>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// The id of a started asynchronous engine task.
class AsyncTaskIdResponse : public TypedResponse<AsyncTaskIdResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, AsyncTaskIdResponse,
    (in, std::uint32_t, taskId))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling

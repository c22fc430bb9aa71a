#pragma once

#include <cstdint>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// The result of a finished duplicate task.
class GetAsyncTaskResultDuplicatesRequest
    : public TypedRequest<GetAsyncTaskResultDuplicatesRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, GetAsyncTaskResultDuplicatesRequest,
    (set, std::uint32_t, taskId,     setTaskId,     0)
    // 1 a duplicate search, 2 a filter by file digests
    (set, std::uint8_t,  resultKind, setResultKind, 0))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling

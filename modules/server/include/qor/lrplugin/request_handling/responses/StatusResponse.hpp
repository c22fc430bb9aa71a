#pragma once

#include <cstdint>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// The state of the server.
class StatusResponse : public TypedResponse<StatusResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, StatusResponse,
    // one byte on the wire
    (in, std::uint32_t, status))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling

#pragma once

#include <cstdint>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// A failure: the protocol error code, a second code and a message.
class ErrorResponse : public TypedResponse<ErrorResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, ErrorResponse,
    // a protocol error code (ProtocolErrorCodes.hpp)
    (in,  std::uint32_t, errorCode)
    // 0 from every builder
    (set, std::uint32_t, secondCode, setSecondCode, 0)
    // empty from every builder
    (set, std::string,   message,    setMessage))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling

#pragma once

#include <cstdint>

#include "qor/independent/PlainData.hpp"

namespace qor::lrplugin::request_handling {

// The root of every response. A handler builds the response, copies the id of
// the request it answers into it, and the worker queues it; once queued no
// thread changes it, and the HTTP side that waits for that id takes it out
// and encodes it. The id ties the two together inside the process only: the
// frame does not carry it.
class BaseResponse {
 public:
  // The type number of the frame's second byte.
  virtual std::uint8_t getResponseType() const = 0;
  virtual ~BaseResponse();

  // clang-format off
  QOR_PLAIN_DATA(private, BaseResponse,
    (set_copy, std::uint32_t, requestId, setRequestId, 0))
  // clang-format on

 protected:
  BaseResponse() = default;
  BaseResponse(BaseResponse const&) = default;
  BaseResponse& operator=(BaseResponse const&) = default;
};

}  // namespace qor::lrplugin::request_handling

#pragma once

#include <cstdint>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// A frame the parser refuses; the HTTP layer answers it itself and never
// queues it.
class BadRequest : public TypedRequest<BadRequest> {
 public:
  // Why the frame was refused.
  enum ErrorCode : std::uint32_t {
    // shorter than two bytes, or the payload of a known type could not be
    // read; the version stays 0
    UNREADABLE = 1,
    // a version byte other than 30, which the version member holds
    WRONG_VERSION = 2,
    // an unknown type number; the version is 30
    UNKNOWN_TYPE = 3,
  };

  // clang-format off
  QOR_PLAIN_DATA(public, BadRequest,
    (in, std::uint32_t, errorCode))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling

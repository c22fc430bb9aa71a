#pragma once

#include <cstdint>
#include <string>

#include "qor/independent/PlainData.hpp"

namespace qor::lrplugin::request_handling {

// The root of every request of the protocol. Requests are held by shared
// ownership from the parser through the request queue to the worker and its
// handler; they are never copied, so each object keeps the id it took.
//
// Construction takes the next number of the process-wide request counter as
// the request's id: the first request of the process gets 0, the counter
// wraps modulo 2^32, and an object that a failed parse throws away keeps its
// number, so ids are unique (until wrap-around) but need not be consecutive.
// The counter is guarded by its own mutex, so requests may be constructed on
// any number of threads at once. The version is 0 until the parser sets it.
class BaseRequest {
 public:
  // The type number of the frame's second byte.
  virtual int getRequestType() const = 0;
  // A readable lower-case name of the type (for log lines only).
  virtual std::string getRequestTypeName() const = 0;
  // 0 to 3; the workers serve the highest value first.
  virtual int getRequestPriority() const = 0;
  virtual ~BaseRequest();

  BaseRequest(BaseRequest const&) = delete;
  BaseRequest& operator=(BaseRequest const&) = delete;

  // clang-format off
  QOR_PLAIN_DATA(private, BaseRequest,
    (field_copy, std::uint32_t, requestId)
    (set_copy,   std::uint8_t,  version,   setVersion, 0))
  // clang-format on

 protected:
  BaseRequest();
};

}  // namespace qor::lrplugin::request_handling

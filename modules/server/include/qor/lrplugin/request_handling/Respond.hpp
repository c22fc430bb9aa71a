#pragma once

// The two ways every part of the server answers a request: a response of a
// given class, and an ErrorResponse. Both carry the request's id; the caller
// owns what they return.

#include <cstdint>
#include <memory>
#include <utility>

#include "qor/lrplugin/request_handling/BaseRequest.hpp"
#include "qor/lrplugin/request_handling/responses/ErrorResponse.hpp"

namespace qor::lrplugin::request_handling {

// A new response of class R built from `arguments`, answering `request`.
template <class R, class... Arguments>
std::unique_ptr<R> respond(BaseRequest const& request, Arguments&&... arguments) {
  auto response = std::make_unique<R>(std::forward<Arguments>(arguments)...);
  response->setRequestId(request.requestId());
  return response;
}

// ErrorResponse `code` (second code 0, no message) answering `request`.
inline std::unique_ptr<ErrorResponse> errorResponse(BaseRequest const& request,
                                                    std::uint32_t code) {
  return respond<ErrorResponse>(request, code);
}

}  // namespace qor::lrplugin::request_handling

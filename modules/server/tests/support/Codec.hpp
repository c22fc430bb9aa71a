#pragma once

// The other side of the protocol, written apart from the server's code so
// that each checks the other: the plug-in's encoding of requests and its
// decoding of responses. Used for the encode -> decode -> encode round trips
// of the frame tables and by the fuzz harness.

#include <memory>

#include "Frames.hpp"
#include "qor/lrplugin/request_handling/BaseRequest.hpp"
#include "qor/lrplugin/request_handling/BaseResponse.hpp"

namespace qor::lrplugin::testing {

// The frame of a request, in the canonical form: version 30, bools as 0 or 1,
// alias byte 1, example selector 1 for custom ids and 0 for paths.
Frame encodeRequest(request_handling::BaseRequest const& request);

// The response of a frame; throws std::runtime_error when the frame is not a
// response frame or has bytes left over.
std::shared_ptr<request_handling::BaseResponse> decodeResponse(Frame const& frame);

}  // namespace qor::lrplugin::testing

#pragma once

#include <cstdint>
#include <vector>

#include "qor/lrplugin/request_handling/BaseResponse.hpp"

namespace qor::lrplugin::request_handling {

// Turns responses into response frames: the mark 23, the response type and
// the payload of the type, all numbers little-endian, lists and strings
// behind a u32 count, 32-bit enumerations and codes that travel as one byte
// as their low byte, no padding and no request id.
//
// Stateless; may run on any number of threads at once. Only reads the
// response, which no thread changes once it is queued.
class ResponseWriter {
 public:
  using Frame = std::vector<unsigned char>;

  static constexpr std::uint8_t RESPONSE_FRAME_MARK = 23;

  // The frame of `response`. The payload's exact size is computed first and
  // the frame allocated once. Throws std::runtime_error "ResponseWriter::
  // writeResponse: no writer for response type " + the number for a type
  // that ResponseList.hpp does not list (and for an object that claims a
  // listed type without being of its class); logs nothing.
  static Frame writeResponse(BaseResponse const& response);
};

}  // namespace qor::lrplugin::request_handling

#pragma once

#include <cstdint>

namespace qor::logging {

// The type of one log message. Each value is a single bit, so that an output's
// type mask is the bitwise OR of the types it accepts (15 accepts all four).
// Other values may be passed to log(): they reach every output whose mask
// shares a bit with them and carry an empty tag.
enum class LogMsgType : std::uint32_t {
  Error = 1,
  Status = 2,
  Info = 4,
  Debug = 8,
};

}  // namespace qor::logging

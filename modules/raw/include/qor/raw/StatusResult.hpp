#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qor/raw/Export.hpp"
#include "qor/raw/error_handling/RawModuleStatusCodes.hpp"

namespace qor::raw {

using error_handling::RawModuleStatusCodes;

// The status of one operation of the library: a code and a UTF-8 message,
// empty on success. Operations that deliver a value return a pair of a
// StatusResult and the value; the value is empty (no bytes, size (0, 0),
// orientation 1, false) whenever the code is not `success`.
struct QOR_RAW_API StatusResult {
  StatusResult(RawModuleStatusCodes code, std::string message);

  bool ok() const noexcept { return code == RawModuleStatusCodes::success; }

  RawModuleStatusCodes code;
  std::string message;
};

// (width, height) in pixels, in this order.
using ImageSize = std::pair<std::uint32_t, std::uint32_t>;

// A JPEG-encoded image.
using Bytes = std::vector<unsigned char>;

}  // namespace qor::raw

#pragma once

#include <cstdint>

namespace qor::error_handling {

// Status codes of the image-reading library. Callers rely on `success` and on
// `previewUnavailable` (no embedded preview, or one that is too small); every
// other value is a plain failure to them. The value 3 is not used.
enum class RawModuleStatusCodes : std::uint32_t {
  success = 0,
  unspecifiedError = 1,      // an exception of an unknown type was caught
  internalError = 2,         // a standard or back-end exception, or a missing resource
  unknownProviderMode = 4,   // a ProviderMode outside 0 to 3
  notImplemented = 5,        // the back end does not offer the operation
  readError = 100,           // cannot open, read or decode the file, or the back end refuses it
  previewUnavailable = 101,  // no embedded preview, or it is smaller than asked for
  writeError = 102,          // the target file cannot be written
  cropSizeUnknown = 103,     // the camera's crop size cannot be determined
};

}  // namespace qor::error_handling

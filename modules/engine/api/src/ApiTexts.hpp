#pragma once

// The texts and fixed numbers of the API frame, the result pool and the
// response composer, compared by callers and tests byte for byte. The two
// texts of 101 are beside ApiFunctions, which throws them.

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::tessiv::api::texts {

// clang-format off
inline constexpr std::string_view kUnknownException     = "Unknown exception";
inline constexpr std::string_view kLogStream            = "tessiv_log";
inline constexpr std::string_view kImageRegion          = "ImageRegion";
inline constexpr std::string_view kCircularImageRegion  = "CircularImageRegion";
inline constexpr std::string_view kPolygonalImageRegion = "PolygonalImageRegion";
inline constexpr std::string_view kRegionTypeToFaceType = "ApiResponseComposer: can not convert RegionType to FaceType";
inline constexpr std::string_view kTaskStatusUnknown    = "ApiResponseComposer: AsyncTaskStatus is unknown";
inline constexpr std::string_view kOverallList          = "overallList";
inline constexpr std::string_view kInitialize           = "initialize";

inline constexpr int kVersionMajor                = 1;
inline constexpr int kVersionMinor                = 6589;
// The engine log's files: appended to, 4,096,000 bytes each, 5 in rotation,
// errors only (type mask 1).
inline constexpr std::uint32_t kLogFileSize       = 4096000;
inline constexpr std::uint32_t kLogFileCount      = 5;
inline constexpr std::uint32_t kLogTypeMask       = 1;
// clang-format on

// A failure as an error line of the engine log stream.
inline std::string failureLine(std::string_view function, std::string_view text) {
  return "Tessiv api " + std::string(function) + ": " + std::string(text);
}
inline std::string poolMissingResult(std::string_view typeName) {
  return "This pool does not contain the requested result (" + std::string(typeName) + ")";
}
inline std::string regionNotImplemented(std::string_view regionClass) {
  return "ApiResponseComposer: is not implemented for this Region (" + std::string(regionClass) +
         ")";
}

}  // namespace qor::tessiv::api::texts

#pragma once

// The texts and fixed numbers of the API frame, the result pool and the
// response composer, compared by callers and tests byte for byte. The two
// texts of 101 are beside ApiFunctions, which throws them.

#include <cstdint>

namespace qor::tessiv::api::texts {

// clang-format off
inline constexpr char kUnknownException[]         = "Unknown exception";
// "Tessiv api " + function + ": " + exception text, on the engine log stream.
inline constexpr char kLogPrefix[]                = "Tessiv api ";
inline constexpr char kLogSeparator[]             = ": ";
inline constexpr char kLogStream[]                = "tessiv_log";
// "This pool does not contain the requested result (" + type name + ")".
inline constexpr char kPoolMissingResult[]        = "This pool does not contain the requested result (";
inline constexpr char kPoolMissingEnd[]           = ")";
// "ApiResponseComposer: is not implemented for this Region (" + class + ")".
inline constexpr char kRegionNotImplemented[]     = "ApiResponseComposer: is not implemented for this Region (";
inline constexpr char kRegionNotImplementedEnd[]  = ")";
inline constexpr char kImageRegion[]              = "ImageRegion";
inline constexpr char kCircularImageRegion[]      = "CircularImageRegion";
inline constexpr char kPolygonalImageRegion[]     = "PolygonalImageRegion";
inline constexpr char kRegionTypeToFaceType[]     = "ApiResponseComposer: can not convert RegionType to FaceType";
inline constexpr char kTaskStatusUnknown[]        = "ApiResponseComposer: AsyncTaskStatus is unknown";
inline constexpr char kOverallList[]              = "overallList";
inline constexpr char kInitialize[]               = "initialize";

inline constexpr int kVersionMajor                = 1;
inline constexpr int kVersionMinor                = 6589;
// The engine log's files: appended to, 4,096,000 bytes each, 5 in rotation,
// errors only (type mask 1).
inline constexpr std::uint32_t kLogFileSize       = 4096000;
inline constexpr std::uint32_t kLogFileCount      = 5;
inline constexpr std::uint32_t kLogTypeMask       = 1;
// clang-format on

}  // namespace qor::tessiv::api::texts

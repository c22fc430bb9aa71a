#pragma once

#include <cstdint>

namespace qor::lrplugin::request_handling {

// The error codes of an ErrorResponse (and of PhotoAnalysisResult,
// ClusterPhotosError), every code that some part of the server produces.
// Engine status codes that the handlers pass through are named after what
// the engine reports; the engine's own number is noted where it differs.
namespace protocol_error {

// success: returned by helpers, never put into a response
inline constexpr std::uint32_t SUCCESS = 0;
// unexpected or unclassified failure
inline constexpr std::uint32_t UNEXPECTED_ERROR = 1;
// a frame that cannot be read, or a request whose content is refused
inline constexpr std::uint32_t BAD_REQUEST = 3;
// a frame of another protocol version
inline constexpr std::uint32_t UNSUPPORTED_VERSION = 4;
// a database transaction failed, or the server database reported an error
inline constexpr std::uint32_t TRANSACTION_FAILED = 5;
inline constexpr std::uint32_t DATABASE_BUSY = 6;
inline constexpr std::uint32_t API_NOT_INITIALIZED = 7;
// engine 103: a photo file cannot be opened, fetched or read
inline constexpr std::uint32_t PHOTO_NOT_READABLE = 100;
// engine 104: a photo cannot be decoded
inline constexpr std::uint32_t PHOTO_NOT_DECODABLE = 101;
// a search found nothing
inline constexpr std::uint32_t NOTHING_FOUND = 102;
// engine 106: a photo is not registered or not initialised
inline constexpr std::uint32_t PHOTO_NOT_REGISTERED = 103;
// engine 102: another photo is registered under the target file URI
inline constexpr std::uint32_t FILE_URI_TAKEN = 104;
// engine 107
inline constexpr std::uint32_t ENGINE_ERROR_107 = 105;
// engine 110: unsupported pixel type
inline constexpr std::uint32_t UNSUPPORTED_PIXEL_TYPE = 106;
// engine 111: smaller than the minimum dimension
inline constexpr std::uint32_t PHOTO_TOO_SMALL = 107;
// engine 113: the embedded preview of a RAW file is too small
inline constexpr std::uint32_t PREVIEW_TOO_SMALL = 108;
// engine 114: a region lacks the features that the request needs
inline constexpr std::uint32_t FEATURES_MISSING = 109;
// engine 502 and 505
inline constexpr std::uint32_t ENGINE_ERROR_502_505 = 110;
// another request registered the same photo at the same moment
inline constexpr std::uint32_t PHOTO_REGISTERED_TWICE = 113;
// engine 126: too many example face regions
inline constexpr std::uint32_t TOO_MANY_EXAMPLE_FACES = 114;
// a further photo batch would overfill the batch queue
inline constexpr std::uint32_t BATCH_QUEUE_FULL = 115;
// engine 128: no photos are registered
inline constexpr std::uint32_t NO_PHOTOS_REGISTERED = 116;
// no culling project of that name
inline constexpr std::uint32_t UNKNOWN_CULLING_PROJECT = 124;
inline constexpr std::uint32_t FILE_READ_WRITE_ERROR = 200;
inline constexpr std::uint32_t DATABASE_DAMAGED = 201;
inline constexpr std::uint32_t DATABASE_NOT_FOUND = 202;
inline constexpr std::uint32_t DATABASE_CANNOT_BE_OPENED = 203;
inline constexpr std::uint32_t DATABASE_READ_ONLY = 204;
inline constexpr std::uint32_t DATABASE_PROTECTED = 205;
// the engine database must be updated first
inline constexpr std::uint32_t DATABASE_UPDATE_NEEDED = 400;
// the engine database schema is invalid
inline constexpr std::uint32_t DATABASE_SCHEMA_INVALID = 401;

}  // namespace protocol_error

}  // namespace qor::lrplugin::request_handling

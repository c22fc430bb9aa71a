/*
 * Holds the constant tables and message builders the common request helpers use to turn failures
 * into protocol error codes and log text. kEngineCodes is keyed by the engine's numeric status
 * code and kDatabaseCodes by the server database's DatabaseErrorCode. Each row gives one protocol
 * code and one log prefix. One protocol code may serve several rows: DATABASE_DAMAGED for 202 and
 * 210, ENGINE_ERROR_502_505 for 502 and 505. The inline functions build whole messages from a code
 * and a description through joined.
 */
#pragma once

// The translation tables of the common request helpers: engine status codes
// and server database error codes to protocol error codes, each with the
// text its log line starts with (empty where the failure is not logged).

#include <cstdint>
#include <string>
#include <string_view>

#include "Joined.hpp"
#include "qor/lrplugin/database/DatabaseException.hpp"
#include "qor/lrplugin/request_handling/ProtocolErrorCodes.hpp"

namespace qor::lrplugin::request_handling::common_requests::texts {

namespace code = protocol_error;
using Database = database::DatabaseErrorCode;

// One engine translation: engine is the raw status code the engine returns, protocol is the code
// sent to the client, and log is the prefix of the log line.
struct EngineRow {
  std::uint32_t engine;
  std::uint32_t protocol;
  // Every non-empty text here starts with ": " and ends with " in ", so the name placed after it
  // reads as the place of the failure.
  std::string_view log;
};

// clang-format off
inline constexpr EngineRow kEngineCodes[] = {
    {101, code::API_NOT_INITIALIZED,       ": API not initialized error in "},
    {102, code::FILE_URI_TAKEN,            {}},
    {103, code::PHOTO_NOT_READABLE,        {}},
    {104, code::PHOTO_NOT_DECODABLE,       {}},
    {106, code::PHOTO_NOT_REGISTERED,      {}},
    {107, code::ENGINE_ERROR_107,          {}},
    {110, code::UNSUPPORTED_PIXEL_TYPE,    {}},
    {111, code::PHOTO_TOO_SMALL,           {}},
    {113, code::PREVIEW_TOO_SMALL,         {}},
    {114, code::FEATURES_MISSING,          {}},
    {126, code::TOO_MANY_EXAMPLE_FACES,    {}},
    {128, code::NO_PHOTOS_REGISTERED,      {}},
    {202, code::DATABASE_DAMAGED,          ": Database inconsistency in "},
    {203, code::TRANSACTION_FAILED,        ": Transaction failed in "},
    {204, code::DATABASE_BUSY,             {}},
    {208, code::DATABASE_NOT_FOUND,        ": Database not found error in "},
    {209, code::DATABASE_CANNOT_BE_OPENED, ": Database can not be opened in "},
    {210, code::DATABASE_DAMAGED,          ": Database damaged in "},
    {211, code::DATABASE_READ_ONLY,        ": Database can not be opened in read mode in "},
    {401, code::FILE_READ_WRITE_ERROR,     ": File read write error in "},
    {502, code::ENGINE_ERROR_502_505,      {}},
    {505, code::ENGINE_ERROR_502_505,      {}},
};
// Text for engine codes outside the table, shaped like the table's texts and never empty.
inline constexpr std::string_view kEngineUnexpected    = ": Unexpected error in ";

// Same shape as EngineRow, but keyed by the server database's own error enum.
struct DatabaseRow {
  Database database;
  std::uint32_t protocol;
  std::string_view log;
};

// Every row here has a log text. UNKNOWN maps to TRANSACTION_FAILED, while UNEXPECTED_RESULT and
// EMPTY_RESULT both map to UNEXPECTED_ERROR and differ only in their log text.
inline constexpr DatabaseRow kDatabaseCodes[] = {
    {Database::UNKNOWN,                  code::TRANSACTION_FAILED,        ": Tessiv Search database returned error in "},
    {Database::DATABASE_NOT_FOUND,       code::DATABASE_NOT_FOUND,        ": Tessiv Search database not found error in "},
    {Database::DATABASE_CAN_NOT_OPEN,    code::DATABASE_CANNOT_BE_OPENED, ": Tessiv Search database can not open error in "},
    {Database::DATABASE_OPENED_READONLY, code::DATABASE_READ_ONLY,        ": Tessiv Search database opened readonly in "},
    {Database::DATABASE_PROTECTED,       code::DATABASE_PROTECTED,        ": Tessiv Search database can not open (is protected) in "},
    {Database::DATABASE_DAMAGED,         code::DATABASE_DAMAGED,          ": Tessiv Search database damaged error in "},
    {Database::DATABASE_BUSY,            code::DATABASE_BUSY,             ": Tessiv Search database busy in "},
    {Database::FILE_IO,                  code::FILE_READ_WRITE_ERROR,     ": Tessiv Search database file i/o error in "},
    {Database::UNEXPECTED_RESULT,        code::UNEXPECTED_ERROR,          ": Tessiv Search database returned unexpected result in "},
    {Database::EMPTY_RESULT,             code::UNEXPECTED_ERROR,          ": Tessiv Search database returned empty result in "},
};
// Unlike the table's texts, this one ends in "operation " rather than " in ", so what follows it
// is appended directly.
inline constexpr std::string_view kDatabaseUnexpected  = ": Unexpected error in database operation ";


// The shared operations' own log lines, with "CommonRequests" as their scope.
inline constexpr std::string_view kScope               = "CommonRequests";
// kScope with the function name appended without any separator.
inline constexpr std::string_view kDeregisterContext   = "CommonRequestsderegisterPhotos";
inline constexpr std::string_view kDeregisterOperation = "qor::tessiv::api::deregisterImages";
inline constexpr std::string_view kRemoveOperation     = "RemovePhotosOperation";
// Both deregistration texts open a parenthesis that firstIdFailure closes: kDeregisterEngine +
// "42" + "): " + what gives "...(first photo with id 42): <what>".
inline constexpr std::string_view kDeregisterEngine    = "deregisterPhotos: exception in deregisterImages for photos (first photo with id ";
inline constexpr std::string_view kDeregisterDatabase  = "deregisterPhotos: exception in RemovePhotosOperation for photos (first photo with id ";
inline constexpr std::string_view kNotAFace            = "Conversion of child type of qor::tessiv::api::ImageRegion not implemented";
// The same message as kNotAFace, with "common_requests::getFrontalFaceRegions(): " in front.
inline constexpr std::string_view kNotAFaceException   = "common_requests::getFrontalFaceRegions(): Conversion of child type of qor::tessiv::api::ImageRegion not implemented";

// The texts with values, whole.
inline std::string usageException(std::uint32_t code, std::string_view description) {
  // For example, code 101 and description "x" give "TessivApiUsageException: 101: x".
  return joined("TessivApiUsageException: ", std::to_string(code), ": ", description);
}
// What follows a translated code's log text: "<operation>: code <code>: <description>".
inline std::string operationCode(std::string_view operation, std::int32_t code,
                                 std::string_view description) {
  // For example, "qor::tessiv::api::registerImages", 204 and "busy" give
  // "qor::tessiv::api::registerImages: code 204: busy". The code is signed, so a negative code
  // prints with its minus sign.
  return joined(operation, ": code ", std::to_string(code), ": ", description);
}
// What follows the text of a failed deregistration: the first photo's id
// (empty for none), then what().
inline std::string firstIdFailure(std::string_view firstId, std::string_view what) {
  // With an empty firstId, the result starts directly with "): ".
  return joined(firstId, "): ", what);
}
inline std::string regionsError(std::int32_t code, std::string_view description) {
  // For example, code 3 and description "bad" give "handleRequest: error 3 in api::getRegions
  // (customId): bad".
  return joined("handleRequest: error ", std::to_string(code), " in api::getRegions (customId): ", description);
}
// clang-format on

}  // namespace qor::lrplugin::request_handling::common_requests::texts

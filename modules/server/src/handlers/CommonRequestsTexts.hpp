#pragma once

// The translation tables of the common request helpers: engine status codes
// and server database error codes to protocol error codes, each with the
// text its log line starts with (none where the failure is not logged).

#include <cstdint>

#include "qor/lrplugin/database/DatabaseException.hpp"
#include "qor/lrplugin/request_handling/ProtocolErrorCodes.hpp"

namespace qor::lrplugin::request_handling::common_requests::texts {

namespace code = protocol_error;
using Database = database::DatabaseErrorCode;

struct EngineRow {
  std::uint32_t engine;
  std::uint32_t protocol;
  char const* log;
};

// clang-format off
inline constexpr EngineRow ENGINE_CODES[] = {
    {101, code::API_NOT_INITIALIZED,       ": API not initialized error in "},
    {102, code::FILE_URI_TAKEN,            nullptr},
    {103, code::PHOTO_NOT_READABLE,        nullptr},
    {104, code::PHOTO_NOT_DECODABLE,       nullptr},
    {106, code::PHOTO_NOT_REGISTERED,      nullptr},
    {107, code::ENGINE_ERROR_107,          nullptr},
    {110, code::UNSUPPORTED_PIXEL_TYPE,    nullptr},
    {111, code::PHOTO_TOO_SMALL,           nullptr},
    {113, code::PREVIEW_TOO_SMALL,         nullptr},
    {114, code::FEATURES_MISSING,          nullptr},
    {126, code::TOO_MANY_EXAMPLE_FACES,    nullptr},
    {128, code::NO_PHOTOS_REGISTERED,      nullptr},
    {202, code::DATABASE_DAMAGED,          ": Database inconsistency in "},
    {203, code::TRANSACTION_FAILED,        ": Transaction failed in "},
    {204, code::DATABASE_BUSY,             nullptr},
    {208, code::DATABASE_NOT_FOUND,        ": Database not found error in "},
    {209, code::DATABASE_CANNOT_BE_OPENED, ": Database can not be opened in "},
    {210, code::DATABASE_DAMAGED,          ": Database damaged in "},
    {211, code::DATABASE_READ_ONLY,        ": Database can not be opened in read mode in "},
    {401, code::FILE_READ_WRITE_ERROR,     ": File read write error in "},
    {502, code::ENGINE_ERROR_502_505,      nullptr},
    {505, code::ENGINE_ERROR_502_505,      nullptr},
};
inline constexpr char const* ENGINE_UNEXPECTED = ": Unexpected error in ";

struct DatabaseRow {
  Database database;
  std::uint32_t protocol;
  char const* log;
};

inline constexpr DatabaseRow DATABASE_CODES[] = {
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
inline constexpr char const* DATABASE_UNEXPECTED = ": Unexpected error in database operation ";

inline constexpr char const* EXCEPTION_PREFIX  = "TessivApiUsageException: ";
inline constexpr char const* CODE_BEFORE       = ": code ";

// The shared operations' own log lines, with "CommonRequests" as their scope.
inline constexpr char const* SCOPE                 = "CommonRequests";
inline constexpr char const* DEREGISTER_CONTEXT    = "CommonRequestsderegisterPhotos";
inline constexpr char const* DEREGISTER_OPERATION  = "qor::tessiv::api::deregisterImages";
inline constexpr char const* REMOVE_OPERATION      = "RemovePhotosOperation";
inline constexpr char const* DEREGISTER_ENGINE     = "deregisterPhotos: exception in deregisterImages for photos (first photo with id ";
inline constexpr char const* DEREGISTER_DATABASE   = "deregisterPhotos: exception in RemovePhotosOperation for photos (first photo with id ";
inline constexpr char const* FIRST_ID_AFTER        = "): ";
inline constexpr char const* REGIONS_ERROR         = "handleRequest: error ";
inline constexpr char const* REGIONS_ERROR_AFTER   = " in api::getRegions (customId): ";
inline constexpr char const* NOT_A_FACE            = "Conversion of child type of qor::tessiv::api::ImageRegion not implemented";
inline constexpr char const* NOT_A_FACE_EXCEPTION  = "common_requests::getFrontalFaceRegions(): Conversion of child type of qor::tessiv::api::ImageRegion not implemented";
// clang-format on

}  // namespace qor::lrplugin::request_handling::common_requests::texts

#pragma once

// What every request handler shares: the translation of the engine's status
// codes and of the server database's error codes into protocol error codes
// (ProtocolErrorCodes.hpp), each translated failure written as one line to
// the log stream "err"; the error responses built from them; the exception a
// handler throws when an engine call fails; and the conversion of a
// request's crop into an engine region. The functions keep no state and may
// run on any number of worker threads at once.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "qor/lrplugin/CropInfo.hpp"
#include "qor/lrplugin/database/DatabaseException.hpp"
#include "qor/lrplugin/request_handling/BaseRequest.hpp"
#include "qor/lrplugin/request_handling/responses/ErrorResponse.hpp"
#include "qor/tessiv/api/data/ApiTypes.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::lrplugin::request_handling::common_requests {

using StatusCodes = qor::tessiv::error_handling::StatusCodes;

// An engine call answered with a status code other than success.
// what() is "TessivApiUsageException: <code in unsigned decimal>:
// <description>", built once by the constructor.
class TessivApiUsageException : public std::exception {
 public:
  TessivApiUsageException(StatusCodes code, std::string description);
  ~TessivApiUsageException() override;

  StatusCodes const& statusCode() const noexcept { return statusCode_; }
  std::string const& description() const noexcept { return description_; }
  char const* what() const noexcept override;

 private:
  StatusCodes statusCode_;
  std::string description_;
  std::string message_;
};

// The protocol error code of an engine status code; codes without their
// own row, success included, give 1 (unexpected error). Failures the client
// must hear of are logged behind "[in <context>::
// translateStatusCodeToErrorResponseCode:<line>] " as "<text><operation>:
// code <code>: <description>"; `context` names the caller (its class),
// `operation` what failed. Never throws.
std::uint32_t translateStatusCodeToErrorResponseCode(StatusCodes code,
                                                     std::string const& description,
                                                     std::string const& context,
                                                     std::string const& operation) noexcept;

// The same for a server database error code; every code is logged, and
// codes without their own row give 1. Never throws.
std::uint32_t translateDatabaseErrorToErrorResponseCode(database::DatabaseErrorCode code,
                                                        std::string const& description,
                                                        std::string const& context,
                                                        std::string const& operation) noexcept;

// An ErrorResponse answering `request` with the translated code, second
// code 0 and no message; the caller owns it.
std::unique_ptr<ErrorResponse> createErrorResponse(StatusCodes code, std::string const& description,
                                                   BaseRequest const& request,
                                                   std::string const& context,
                                                   std::string const& operation);
std::unique_ptr<ErrorResponse> createErrorResponse(database::DatabaseErrorCode code,
                                                   std::string const& description,
                                                   BaseRequest const& request,
                                                   std::string const& context,
                                                   std::string const& operation);

// The engine region of a crop: the rectangle whose opposite corners are
// (x1, y1) and (x2, y2) once turned back by `angle`, in coordinates relative
// to the image (the rotation computed in square units with `aspectRatio`).
// The default crop gives the whole image: centre (0.5, 0.5), size (1, 1).
std::shared_ptr<qor::tessiv::api::ImageRegion> convertCropInfoToImageRegion(CropInfo const& crop);

}  // namespace qor::lrplugin::request_handling::common_requests

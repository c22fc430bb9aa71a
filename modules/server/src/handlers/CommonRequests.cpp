#include "qor/lrplugin/request_handling/CommonRequests.hpp"

#include <string>

#include "../ServerLog.hpp"
#include "CommonRequestsTexts.hpp"
#include "qor/algorithms/ip/ImageGeometryHelpers.hpp"

namespace qor::lrplugin::request_handling::common_requests {

namespace {

// "<text><operation>: code <code>: <description>" behind the caller's
// prefix.
void _logTranslated(std::string const& context, char const* function, int line, char const* text,
                    std::string const& operation, std::int32_t code,
                    std::string const& description) noexcept {
  try {
    detail::logError(context.c_str(), function, line, text,
                     operation + texts::CODE_BEFORE + std::to_string(code) + ": " + description);
  } catch (...) {
    // Out of memory while composing the line: the code is still answered.
  }
}

}  // namespace

TessivApiUsageException::TessivApiUsageException(StatusCodes code, std::string description)
    : statusCode_(code),
      description_(std::move(description)),
      message_(texts::EXCEPTION_PREFIX + std::to_string(static_cast<std::uint32_t>(statusCode_)) +
               ": " + description_) {}

TessivApiUsageException::~TessivApiUsageException() = default;

char const* TessivApiUsageException::what() const noexcept { return message_.c_str(); }

std::uint32_t translateStatusCodeToErrorResponseCode(StatusCodes code,
                                                     std::string const& description,
                                                     std::string const& context,
                                                     std::string const& operation) noexcept {
  auto const engine = static_cast<std::uint32_t>(code);
  for (texts::EngineRow const& row : texts::ENGINE_CODES) {
    if (row.engine != engine) continue;
    if (row.log != nullptr) {
      _logTranslated(context, "translateStatusCodeToErrorResponseCode", __LINE__, row.log,
                     operation, static_cast<std::int32_t>(engine), description);
    }
    return row.protocol;
  }
  _logTranslated(context, "translateStatusCodeToErrorResponseCode", __LINE__,
                 texts::ENGINE_UNEXPECTED, operation, static_cast<std::int32_t>(engine),
                 description);
  return protocol_error::UNEXPECTED_ERROR;
}

std::uint32_t translateDatabaseErrorToErrorResponseCode(database::DatabaseErrorCode code,
                                                        std::string const& description,
                                                        std::string const& context,
                                                        std::string const& operation) noexcept {
  auto const number = static_cast<std::int32_t>(code);
  for (texts::DatabaseRow const& row : texts::DATABASE_CODES) {
    if (row.database != code) continue;
    _logTranslated(context, "translateDatabaseErrorToErrorResponseCode", __LINE__, row.log,
                   operation, number, description);
    return row.protocol;
  }
  _logTranslated(context, "translateDatabaseErrorToErrorResponseCode", __LINE__,
                 texts::DATABASE_UNEXPECTED, operation, number, description);
  return protocol_error::UNEXPECTED_ERROR;
}

namespace {

std::unique_ptr<ErrorResponse> _errorResponse(std::uint32_t code, BaseRequest const& request) {
  auto response = std::make_unique<ErrorResponse>(code);
  response->setRequestId(request.requestId());
  return response;
}

}  // namespace

std::unique_ptr<ErrorResponse> createErrorResponse(StatusCodes code, std::string const& description,
                                                   BaseRequest const& request,
                                                   std::string const& context,
                                                   std::string const& operation) {
  return _errorResponse(
      translateStatusCodeToErrorResponseCode(code, description, context, operation), request);
}

std::unique_ptr<ErrorResponse> createErrorResponse(database::DatabaseErrorCode code,
                                                   std::string const& description,
                                                   BaseRequest const& request,
                                                   std::string const& context,
                                                   std::string const& operation) {
  return _errorResponse(
      translateDatabaseErrorToErrorResponseCode(code, description, context, operation), request);
}

std::shared_ptr<qor::tessiv::api::ImageRegion> convertCropInfoToImageRegion(CropInfo const& crop) {
  cv::RotatedRect const rect = algorithms::ip::twoPointsAngleToRotatedRectRelative(
      cv::Point2f(crop.x1(), crop.y1()), cv::Point2f(crop.x2(), crop.y2()), crop.angle(),
      crop.aspectRatio());
  return std::make_shared<qor::tessiv::api::Rectangle>(
      rect.center.x, rect.center.y, rect.size.width, rect.size.height, rect.angle);
}

}  // namespace qor::lrplugin::request_handling::common_requests

/*
 * Translates engine status codes and database error codes into protocol error codes through
 * texts::kEngineCodes and texts::kDatabaseCodes, logging where a table row gives a text, and wraps
 * those codes in error responses for a request. It deregisters photos first from the engine and
 * then from the server database by chunked removal. It also collects a photo's frontal face
 * regions from the engine, sorted by center x. The translators are noexcept and swallow failures
 * while logging, so composing a log line cannot stop a code from being returned. Engine failures
 * outside a translation are thrown as TessivApiUsageException, whose message is composed once at
 * construction.
 */
#include "qor/lrplugin/request_handling/CommonRequests.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "CommonRequestsTexts.hpp"
#include "PluginNames.hpp"
#include "ServerLog.hpp"
#include "qor/algorithms/ip/ImageGeometryHelpers.hpp"
#include "qor/lrplugin/database/DatabaseOperation.hpp"
#include "qor/lrplugin/database/operations/RemovePhotosOperation.hpp"
#include "qor/lrplugin/request_handling/Respond.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::common_requests {

namespace {

// "<text><operation>: code <code>: <description>" behind the caller's
// prefix.
void _logTranslated(std::string_view context, std::string_view function, int line,
                    std::string_view text, std::string_view operation, std::int32_t code,
                    std::string const& description) noexcept {
  // The try lets the noexcept translators call this even though composing the line can throw.
  try {
    detail::logError(context, function, line, text,
                     texts::operationCode(operation, code, description));
  } catch (...) {
    // Out of memory while composing the line: the code is still answered.
  }
}

}  // namespace

TessivApiUsageException::TessivApiUsageException(StatusCodes code, std::string description)
    : statusCode_(code),
      description_(std::move(description)),
      message_(texts::usageException(static_cast<std::uint32_t>(statusCode_), description_)) {}

TessivApiUsageException::~TessivApiUsageException() = default;

char const* TessivApiUsageException::what() const noexcept { return message_.c_str(); }

std::uint32_t translateStatusCodeToErrorResponseCode(StatusCodes code,
                                                     std::string const& description,
                                                     std::string_view context,
                                                     std::string_view operation) noexcept {
  auto const engine = static_cast<std::uint32_t>(code);
  // The first row with the matching engine code wins. A row with an empty log text is translated
  // without logging.
  for (texts::EngineRow const& row : texts::kEngineCodes) {
    if (row.engine != engine) continue;
    if (!row.log.empty()) {
      _logTranslated(context, "translateStatusCodeToErrorResponseCode", __LINE__, row.log,
                     operation, static_cast<std::int32_t>(engine), description);
    }
    return row.protocol;
  }
  // A code missing from the table is always logged, and answered as UNEXPECTED_ERROR.
  _logTranslated(context, "translateStatusCodeToErrorResponseCode", __LINE__,
                 texts::kEngineUnexpected, operation, static_cast<std::int32_t>(engine),
                 description);
  return protocol_error::UNEXPECTED_ERROR;
}

std::uint32_t translateStatusCodeToErrorResponseCode(qor::tessiv::api::StatusResult const& status,
                                                     std::string_view context,
                                                     std::string_view operation) noexcept {
  // Forwards the status's code and description to the translator above.
  return translateStatusCodeToErrorResponseCode(status.statusCode, status.description, context,
                                                operation);
}

std::uint32_t translateDatabaseErrorToErrorResponseCode(database::DatabaseErrorCode code,
                                                        std::string const& description,
                                                        std::string_view context,
                                                        std::string_view operation) noexcept {
  auto const number = static_cast<std::int32_t>(code);
  // Unlike engine rows, every matching database row is logged.
  for (texts::DatabaseRow const& row : texts::kDatabaseCodes) {
    if (row.database != code) continue;
    _logTranslated(context, "translateDatabaseErrorToErrorResponseCode", __LINE__, row.log,
                   operation, number, description);
    return row.protocol;
  }
  _logTranslated(context, "translateDatabaseErrorToErrorResponseCode", __LINE__,
                 texts::kDatabaseUnexpected, operation, number, description);
  return protocol_error::UNEXPECTED_ERROR;
}

std::unique_ptr<ErrorResponse> createErrorResponse(StatusCodes code, std::string const& description,
                                                   BaseRequest const& request,
                                                   std::string_view context,
                                                   std::string_view operation) {
  // The response carries the translated code. The translation logs as described above.
  return errorResponse(
      request, translateStatusCodeToErrorResponseCode(code, description, context, operation));
}

std::unique_ptr<ErrorResponse> createErrorResponse(qor::tessiv::api::StatusResult const& status,
                                                   BaseRequest const& request,
                                                   std::string_view context,
                                                   std::string_view operation) {
  return createErrorResponse(status.statusCode, status.description, request, context, operation);
}

std::unique_ptr<ErrorResponse> createErrorResponse(database::DatabaseErrorCode code,
                                                   std::string const& description,
                                                   BaseRequest const& request,
                                                   std::string_view context,
                                                   std::string_view operation) {
  return errorResponse(
      request, translateDatabaseErrorToErrorResponseCode(code, description, context, operation));
}

namespace {

// The line of an exception that stopped deregisterPhotos, naming the step by
// `text` and the first photo (nothing for no photo).
void _logDeregisterException(int line, std::string_view text,
                             std::vector<unsigned long long> const& photoIds,
                             std::exception const& error) noexcept {
  try {
    // Only the first id is named. An empty list gives an empty id text.
    std::string const first = photoIds.empty() ? std::string() : std::to_string(photoIds.front());
    detail::logError(texts::kScope, "deregisterPhotos", line, text,
                     texts::firstIdFailure(first, error.what()));
  } catch (...) {
    // Out of memory while composing the line: the code is still answered.
  }
}

}  // namespace

std::uint32_t deregisterPhotos(std::vector<unsigned long long> const& photoIds,
                               database::Database& database) {
  std::unique_ptr<qor::tessiv::api::StatusResult> engine;
  try {
    // The engine is asked first. If that step fails, the function returns before the database is
    // touched. A failure in the database step comes after the engine has already deregistered the
    // photos.
    engine = qor::tessiv::api::deregisterImages(qor::tessiv::api::DeregisterImagesData(photoIds));
    if (engine->statusCode != qor::tessiv::error_handling::SUCCESS) {
      return translateStatusCodeToErrorResponseCode(*engine, texts::kDeregisterContext,
                                                    texts::kDeregisterOperation);
    }
  } catch (std::exception const& error) {
    _logDeregisterException(__LINE__, texts::kDeregisterEngine, photoIds, error);
    // Any exception from the engine step is logged with the first id and answered as
    // UNEXPECTED_ERROR.
    return protocol_error::UNEXPECTED_ERROR;
  }
  try {
    // The server database keeps a photo's id as the low 32 bits of its
    // custom id, read as signed.
    std::vector<int> ids;
    ids.reserve(photoIds.size());
    for (unsigned long long const id : photoIds) {
      // For example, custom id 0x100000005 gives 5, and 0xFFFFFFFF gives -1.
      ids.push_back(static_cast<int>(static_cast<std::uint32_t>(id)));
    }
    database::OkayResult result;
    // The result class discards rows; only an exception signals failure here.
    database.executeOperation(database::RemovePhotosOperation(ids), result);
  } catch (database::DatabaseException const& error) {
    // The database's own exception is translated by its code. Any other exception is logged and
    // answered as UNEXPECTED_ERROR.
    return translateDatabaseErrorToErrorResponseCode(
        error.errorCode(), error.description(), texts::kDeregisterContext, texts::kRemoveOperation);
  } catch (std::exception const& error) {
    _logDeregisterException(__LINE__, texts::kDeregisterDatabase, photoIds, error);
    return protocol_error::UNEXPECTED_ERROR;
  }
  return protocol_error::SUCCESS;
}

std::vector<StoredFace> frontalFacesOf(
    qor::tessiv::api::RegionsResult::SegmenterRegions const& segmenters, std::string_view scope,
    std::string_view function) {
  namespace api = qor::tessiv::api;
  std::vector<StoredFace> faces;
  auto const segmenter = segmenters.find(std::string(plugin_names::kFaceRegionSegmenter));
  // A photo without the face segmenter has no faces, and that is not an error.
  if (segmenter == segmenters.end()) return faces;
  for (auto const& [regionId, region] : segmenter->second) {
    auto const* face = dynamic_cast<api::Face const*>(region.get());
    // Every region of the face segmenter must be a Face. One that is not is logged, then thrown as
    // runtime_error, which ends the whole collection.
    if (face == nullptr) {
      detail::logError(scope, function, __LINE__, texts::kNotAFace);
      throw std::runtime_error(std::string(texts::kNotAFaceException));
    }
    // Only faces of type FACE_0 are kept; each keeps its region id.
    if (face->faceType == api::FaceType::FACE_0) faces.emplace_back(regionId, face);
  }
  return faces;
}

std::vector<FaceRegion> getFrontalFaceRegions(unsigned long long photoId) {
  namespace api = qor::tessiv::api;
  std::unique_ptr<api::RegionsResult> const found =
      api::getRegions(api::GetRegionsData(photoId, {}, {}, {}));
  // A failed engine call is logged with its code and description, then thrown with the same
  // values.
  if (found->status.statusCode != qor::tessiv::error_handling::SUCCESS) {
    detail::logError(texts::kScope, "getFrontalFaceRegions", __LINE__,
                     texts::regionsError(static_cast<std::int32_t>(found->status.statusCode),
                                         found->status.description));
    throw TessivApiUsageException(found->status.statusCode, found->status.description);
  }
  std::vector<FaceRegion> faces;
  for (auto const& [regionId, face] :
       frontalFacesOf(found->singleImageRegions, texts::kScope, "getFrontalFaceRegions")) {
    // Each face's center, size and angle become a cv::RotatedRect under its region id.
    faces.emplace_back(regionId,
                       cv::RotatedRect(cv::Point2f(face->centerX, face->centerY),
                                       cv::Size2f(face->width, face->height), face->angle));
  }
  // Orders faces by ascending center x; for centers 0.7 and 0.2, the 0.2 face comes first.
  // std::sort keeps no fixed order between equal x values.
  std::sort(faces.begin(), faces.end(), [](FaceRegion const& a, FaceRegion const& b) {
    return a.second.center.x < b.second.center.x;
  });
  return faces;
}

std::shared_ptr<qor::tessiv::api::ImageRegion> convertCropInfoToImageRegion(CropInfo const& crop) {
  // The crop's two points, angle and aspect ratio are turned into a rotated rect by the geometry
  // helper. Its center, size and angle are copied unchanged into an engine Rectangle.
  cv::RotatedRect const rect = algorithms::ip::twoPointsAngleToRotatedRectRelative(
      cv::Point2f(crop.x1(), crop.y1()), cv::Point2f(crop.x2(), crop.y2()), crop.angle(),
      crop.aspectRatio());
  return std::make_shared<qor::tessiv::api::Rectangle>(
      rect.center.x, rect.center.y, rect.size.width, rect.size.height, rect.angle);
}

}  // namespace qor::lrplugin::request_handling::common_requests

#pragma once

// What every request handler shares: the translation of the engine's status
// codes and of the server database's error codes into protocol error codes
// (ProtocolErrorCodes.hpp), each translated failure written as one line to
// the log stream "err"; the error responses built from them; the exception a
// handler throws when an engine call fails; deregistering photos from the
// engine and the server database; the frontal faces of a photo or of a
// getRegions answer; and the conversion of a request's crop into an engine
// region. The functions keep no state and may run on any number of worker
// threads at once.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <opencv2/core/types.hpp>

#include "qor/lrplugin/CropInfo.hpp"
#include "qor/lrplugin/database/Database.hpp"
#include "qor/lrplugin/database/DatabaseException.hpp"
#include "qor/lrplugin/request_handling/BaseRequest.hpp"
#include "qor/lrplugin/request_handling/responses/ErrorResponse.hpp"
#include "qor/tessiv/api/data/ApiTypes.hpp"
#include "qor/tessiv/api/results/RegionResults.hpp"
#include "qor/tessiv/api/results/StatusResult.hpp"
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
                                                     std::string_view context,
                                                     std::string_view operation) noexcept;
// The same for the code and description of an engine answer's `status`.
std::uint32_t translateStatusCodeToErrorResponseCode(qor::tessiv::api::StatusResult const& status,
                                                     std::string_view context,
                                                     std::string_view operation) noexcept;

// The same for a server database error code; every code is logged, and
// codes without their own row give 1. Never throws.
std::uint32_t translateDatabaseErrorToErrorResponseCode(database::DatabaseErrorCode code,
                                                        std::string const& description,
                                                        std::string_view context,
                                                        std::string_view operation) noexcept;

// An ErrorResponse answering `request` with the translated code, second
// code 0 and no message; the caller owns it.
std::unique_ptr<ErrorResponse> createErrorResponse(StatusCodes code, std::string const& description,
                                                   BaseRequest const& request,
                                                   std::string_view context,
                                                   std::string_view operation);
std::unique_ptr<ErrorResponse> createErrorResponse(qor::tessiv::api::StatusResult const& status,
                                                   BaseRequest const& request,
                                                   std::string_view context,
                                                   std::string_view operation);
std::unique_ptr<ErrorResponse> createErrorResponse(database::DatabaseErrorCode code,
                                                   std::string const& description,
                                                   BaseRequest const& request,
                                                   std::string_view context,
                                                   std::string_view operation);

// Deregisters the photos of the given custom ids from the engine, then
// removes them from the culling tables of `database` (every project and
// cluster; a custom id there is its low 32 bits, as a signed id). Returns 0,
// or the protocol error code of the first failure: the engine's translated
// status, the server database's translated error, or 1 for any other
// exception (logged). When the engine fails, `database` is not touched.
// Catches every standard exception.
std::uint32_t deregisterPhotos(std::vector<unsigned long long> const& photoIds,
                               database::Database& database);

// A frontal face as the engine answered it: its region id and the face,
// which lives as long as the result it was found in.
using StoredFace = std::pair<unsigned long long, qor::tessiv::api::Face const*>;

// The frontal faces (face type 0) among the regions of "FaceRegionSegmenter"
// in `segmenters` (one photo's part of a getRegions answer), in the engine's
// order; empty when that segmenter has no entry. A listed region that is not
// a face is logged behind "[in <scope>::<function>:<line>] " and raises
// std::runtime_error.
std::vector<StoredFace> frontalFacesOf(
    qor::tessiv::api::RegionsResult::SegmenterRegions const& segmenters, std::string_view scope,
    std::string_view function);

// A frontal face of a photo: its engine region id and its rectangle (centre,
// size as fractions of the image size, angle in degrees).
using FaceRegion = std::pair<unsigned long long, cv::RotatedRect>;

// The frontal faces (face type 0) the engine's "FaceRegionSegmenter" stored
// for the photo of custom id `photoId`, by ascending centre x (equal centres
// in no particular order); empty when that segmenter has no entry for the
// photo. Throws TessivApiUsageException with the engine's code and
// description when getRegions fails, and std::runtime_error when a listed
// region is not a face; both are logged first.
std::vector<FaceRegion> getFrontalFaceRegions(unsigned long long photoId);

// The engine region of a crop: the rectangle whose opposite corners are
// (x1, y1) and (x2, y2) once turned back by `angle`, in coordinates relative
// to the image (the rotation computed in square units with `aspectRatio`).
// The default crop gives the whole image: centre (0.5, 0.5), size (1, 1).
std::shared_ptr<qor::tessiv::api::ImageRegion> convertCropInfoToImageRegion(CropInfo const& crop);

}  // namespace qor::lrplugin::request_handling::common_requests

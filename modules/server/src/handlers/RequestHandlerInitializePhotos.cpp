/*
 * Registers a batch of photos with the engine API, one photo at a time through the batch
 * processor. For each photo it first deregisters any earlier registration that shares the photo's
 * file URI or custom id, the alias's included. It then registers the file with its custom id,
 * image properties, optional crop region and optional alias. Within one batch the first photo that
 * names a file owns it, and a later photo with another id is refused as registered twice. A photo
 * is also refused when the engine reports a collision on the file URI. The handler's member
 * functions call the same free functions with its stored database.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerInitializePhotos.hpp"

#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "HandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;
namespace codes = qor::tessiv::error_handling;

namespace {

constexpr char const* kInitializePhotosClass =
    RequestHandlerInitializePhotos::MULTIPLE_PHOTOS_PROCESSOR_CLIENT_ID;

// Looks up the custom ids the engine holds for the photo's file URI and its alias's, and
// deregisters them. A failed or empty lookup returns 0, so it never blocks the registration.
// Otherwise it returns what deregisterPhotos returns, which the caller treats as this photo's
// failure code when it is nonzero.
std::uint32_t _ensureFileUriNonExistence(UninitializedPhoto const& photo,
                                         database::Database& database) {
  std::vector<std::string> fileUris{photoFileUri(photo.filePath())};
  if (photo.alias()) fileUris.push_back(photoFileUri(photo.alias()->filePath()));
  auto const result =
      api::getIdsByFileUris(api::GetIdsByFileUrisData(fileUris, /*useCustomIds=*/true));
  if (result->status.statusCode != 0 || result->ids.empty()) return 0;
  std::vector<unsigned long long> customIds;
  // Only the ids are kept, since deregistration needs no URIs.
  for (auto const& [fileUri, customId] : result->ids) customIds.push_back(customId);
  return common_requests::deregisterPhotos(customIds, database);
}

// Does the same as the file URI check, keyed the other way. It deregisters any custom id of the
// photo or its alias that already has a file URI in the engine. A failed or empty lookup again
// returns 0.
std::uint32_t _ensureCustomIdNonExistence(UninitializedPhoto const& photo,
                                          database::Database& database) {
  std::vector<unsigned long long> ids{customIdOf(photo.customId())};
  if (photo.alias()) ids.push_back(customIdOf(photo.alias()->customId()));
  auto const result = api::getFileUrisByIds(api::GetFileUrisByIdsData(ids, /*useCustomIds=*/true));
  if (result->status.statusCode != 0 || result->fileUris.empty()) return 0;
  std::vector<unsigned long long> customIds;
  for (auto const& [customId, fileUri] : result->fileUris) customIds.push_back(customId);
  return common_requests::deregisterPhotos(customIds, database);
}

bool _endsWith(std::string const& text, std::string const& end) {
  // An end longer than text gives false before compare runs, so the size subtraction cannot wrap
  // around.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The photo id that registers each file of a batch: the first one that names
// the file.
using FileOwners = std::map<std::string, int>;

// try_emplace keeps the first id for each path. Photos {a: 5, b: 7, a: 9} give {a→5, b→7}, so
// photo 9 is later refused for path a.
FileOwners _fileOwners(std::vector<UninitializedPhoto> const& photos) {
  FileOwners owners;
  for (UninitializedPhoto const& photo : photos) {
    owners.try_emplace(photo.filePath(), photo.customId());
  }
  return owners;
}

// Works out one photo's result: its id, whether it was partly registered, and an error code. Any
// status this function does not handle itself is passed on to photoOutcome.
PhotoAnalysisResult _processPhoto(UninitializedPhoto const& photo, database::Database& database,
                                  FileOwners const& owners) {
  int const photoId = photo.customId();
  // A file the batch sends again under another id would take the first id's
  // registration away while it is analysed; like a photo registered twice
  // at the same moment, the later id is refused.
  auto const owner = owners.find(photo.filePath());
  // An empty owners map, as processPhoto passes it, never finds the path, so the single-photo
  // route skips this check.
  if (owner != owners.end() && owner->second != photoId) {
    detail::logError(kInitializePhotosClass, "processPhoto", __LINE__,
                     texts::kDuplicateRegistration, std::to_string(photoId));
    return {photoId, /*registeredPartially=*/false, protocol_error::PHOTO_REGISTERED_TWICE};
  }
  // The clearing by file URI and then by custom id must both finish before registering. A nonzero
  // code from either ends this photo with that code.
  if (std::uint32_t const code = _ensureFileUriNonExistence(photo, database); code != 0) {
    return {photoId, /*registeredPartially=*/false, code};
  }
  if (std::uint32_t const code = _ensureCustomIdNonExistence(photo, database); code != 0) {
    return {photoId, /*registeredPartially=*/false, code};
  }
  std::string const fileUri = photoFileUri(photo.filePath());
  // Registers exactly one file under the photo's custom id. The properties, crop region and alias
  // below are all keyed by the same URI.
  api::RegisterImagesData data({fileUri}, {{fileUri, customIdOf(photoId)}});
  data.setUnregisteredImageProperties(fileUri, imagePropertiesOf(photo));
  if (photo.hasCropInfo()) {
    data.setUnregisteredImageRegion(
        fileUri, common_requests::convertCropInfoToImageRegion(photo.cropInfo()));
  }
  if (photo.alias()) {
    data.addUnregisteredImageAlias(fileUri, api::ImageAlias(photoFileUri(photo.alias()->filePath()),
                                                            customIdOf(photo.alias()->customId())));
  }
  std::unique_ptr<api::ImagesStatusResult> result;
  try {
    result = api::registerImages(data);
  } catch (std::exception const& error) {
    detail::logError(kInitializePhotosClass, "processPhoto", __LINE__, texts::kRegisterException,
                     fileUri + std::string(texts::kQuoteColon) + error.what());
    return {photoId, /*registeredPartially=*/false, protocol_error::UNEXPECTED_ERROR};
  }
  // photoStatusOf picks this photo's own entry from the per-image statuses. When it reports a
  // failure, that result is returned unchanged.
  PhotoStatus const own =
      photoStatusOf(photoId, result->status, result->imagesStatusCustomId, kInitializePhotosClass,
                    texts::kApiRegisterImages, texts::kNoRegisterStatus);
  if (own.failed) return *own.failed;
  api::StatusResult const& status = *own.status;
  // Another request registered the same file at the same moment.
  if (status.statusCode == codes::FILE_URI_ALREADY_REGISTERED ||
      (status.statusCode == codes::DATABASE_OPERATION_FAILED &&
       _endsWith(status.description, std::string(texts::kUniqueFileUriFailure)))) {
    // The description-suffix test catches a uniqueness failure that the database reports as a
    // generic operation failure. Both cases get PHOTO_REGISTERED_TWICE, like the batch check
    // above.
    detail::logError(kInitializePhotosClass, "processPhoto", __LINE__,
                     std::string(texts::kDuplicateRegistration), std::to_string(photoId));
    return {photoId, /*registeredPartially=*/false, protocol_error::PHOTO_REGISTERED_TWICE};
  }
  // Every other status, success included, is turned into the photo's result by photoOutcome.
  return photoOutcome(photoId, status, kInitializePhotosClass,
                      std::string(texts::kApiRegisterImages));
}

}  // namespace

// Hands the shared status records and the analysis status to BatchRequestHandler, and keeps the
// database for the per-photo work.
RequestHandlerInitializePhotos::RequestHandlerInitializePhotos(
    std::shared_ptr<std::mutex> statusMutex, std::shared_ptr<Status> status,
    std::shared_ptr<std::mutex> requestHandlerStatusMutex,
    std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
    std::shared_ptr<PhotoAnalysisStatus> const& photoAnalysisStatus,
    std::shared_ptr<database::Database> database)
    : BatchRequestHandler(std::move(statusMutex), std::move(status),
                          std::move(requestHandlerStatusMutex), std::move(requestHandlerStatus),
                          photoAnalysisStatus),
      database_(std::move(database)) {}

// The owners map is built once from the whole request before any photo runs and is copied into the
// lambda, so every worker sees the same first-owner decisions. The parallelism limit comes from
// batchLimit applied to the request's flag.
std::unique_ptr<BaseResponse> RequestHandlerInitializePhotos::handleRequest(
    InitializePhotosRequest const& request) {
  // The batch may outlive this handler: it holds the database itself.
  return processor_->processPhotos(
      MULTIPLE_PHOTOS_PROCESSOR_CLIENT_ID, request, request.photos(),
      batchLimit(request.limitParallelism()),
      [database = database_, owners = _fileOwners(request.photos())](
          UninitializedPhoto const& photo) { return _processPhoto(photo, *database, owners); });
}

// Runs one photo outside a batch with an empty owners map, so no duplicate-file check applies.
PhotoAnalysisResult RequestHandlerInitializePhotos::processPhoto(
    UninitializedPhoto const& photo) const {
  return _processPhoto(photo, *database_, {});
}

// Runs the file URI clearing step against the handler's own database.
std::uint32_t RequestHandlerInitializePhotos::ensureFileUriNonExistence(
    UninitializedPhoto const& photo) const {
  return _ensureFileUriNonExistence(photo, *database_);
}

// Runs the custom id clearing step against the handler's own database.
std::uint32_t RequestHandlerInitializePhotos::ensureCustomIdNonExistence(
    UninitializedPhoto const& photo) const {
  return _ensureCustomIdNonExistence(photo, *database_);
}

}  // namespace qor::lrplugin::request_handling::request_handler

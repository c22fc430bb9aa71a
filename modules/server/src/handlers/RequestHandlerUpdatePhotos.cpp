/*
 * Re-registers a batch of photos with the engine and carries the engine's face region id changes
 * into the culling relations. handleRequest gives every photo of the request to the batch
 * processor with a task that calls _processPhoto. processPhoto runs the same path for a single
 * photo on the handler's own database. _processPhoto chooses a full or partial update, sends the
 * photo's URI, properties and crop region, checks the status reported for this photo, and then
 * renames or removes region ids. The failures it catches come back as a PhotoAnalysisResult with
 * an error code instead of an exception.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerUpdatePhotos.hpp"

#include <exception>
#include <stdexcept>
#include <utility>

#include "HandlerTexts.hpp"
#include "PluginNames.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/ServerConstants.hpp"
#include "qor/lrplugin/database/operations/RemoveRegionIdOperation.hpp"
#include "qor/lrplugin/database/operations/UpdateRegionIdOperation.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

namespace {

// The processor client id doubles as the class name in log lines and error translations.
constexpr char const* kUpdatePhotosClass =
    RequestHandlerUpdatePhotos::MULTIPLE_PHOTOS_PROCESSOR_CLIENT_ID;
// A region the update removed.
constexpr long long kRemovedRegion = -1;

// Carries the engine's new region ids into the culling relations. Throws
// what the database throws.
void _moveRegionIds(api::UpdateImagesResult::FaceRegionsByCustomId const& regions,
                    database::Database& database) {
  // photoKey is the custom id and mapping pairs each old region id with its new one. Both are
  // narrowed to int for the operations.
  for (auto const& [photoKey, mapping] : regions) {
    for (auto const& [oldId, newId] : mapping) {
      database::OkayResult okay;
      // An old id mapped to kRemovedRegion is dropped from the culling relations; any other new id
      // replaces the old one.
      if (newId == kRemovedRegion) {
        database.executeOperation(
            database::RemoveRegionIdOperation(static_cast<int>(photoKey), static_cast<int>(oldId)),
            okay);
      } else {
        database.executeOperation(
            database::UpdateRegionIdOperation(static_cast<int>(photoKey), static_cast<int>(oldId),
                                              static_cast<int>(newId)),
            okay);
      }
    }
  }
}

PhotoAnalysisResult _processPhoto(UninitializedPhoto const& photo, bool forceFullUpdate,
                                  database::Database& database) {
  int const photoId = photo.customId();
  std::string const fileUri = photoFileUri(photo.filePath());
  // A request for a full update skips the special-status lookup entirely.
  bool full = forceFullUpdate;
  if (!full) {
    try {
      // A photo the engine lists with the single-region special status is also updated fully. If
      // the lookup throws, the photo fails with UNEXPECTED_ERROR before the engine update is
      // attempted.
      full = isImageIncompleteUpdateToTessivSearch2(customIdOf(photoId));
    } catch (std::exception const& error) {
      detail::logError(kUpdatePhotosClass, "processPhoto", __LINE__, texts::kSpecialStatusException,
                       photo.filePath() + std::string(texts::kQuoteColon) + error.what());
      return {photoId, /*registeredPartially=*/false, protocol_error::UNEXPECTED_ERROR};
    }
  }
  // One URI per call, mapped to the photo's custom id.
  api::UpdateImagesData data({fileUri}, {{fileUri, customIdOf(photoId)}});
  // The partial update limits the engine to the update extractors and taggers and reannotates only
  // the requested taggers. It also drops annotations of the scene grid tagger type.
  if (!full) {
    data.setPlugins(UPDATE_FEATURE_EXTRACTORS, UPDATE_TAGGERS);
    data.setTaggerUpdateAnnotationsMode(api::TaggerUpdateAnnotationsMode::UPDATE_REQUESTED_TAGGERS,
                                        {});
    data.setTaggerTypesToRemove({std::string(plugin_names::kSceneGridTagger)});
  }
  data.setImageProperties(fileUri, imagePropertiesOf(photo));
  // A crop is sent as an image region so the engine analyses the cropped area.
  if (photo.hasCropInfo()) {
    data.setImageRegion(fileUri, common_requests::convertCropInfoToImageRegion(photo.cropInfo()));
  }
  std::unique_ptr<api::UpdateImagesResult> result;
  try {
    result = api::updateImages(data);
  } catch (std::exception const& error) {
    detail::logError(kUpdatePhotosClass, "processPhoto", __LINE__, texts::kUpdateException,
                     photo.filePath() + std::string(texts::kQuoteColon) + error.what());
    return {photoId, /*registeredPartially=*/false, protocol_error::UNEXPECTED_ERROR};
  }
  // photoStatusOf finds this photo's entry in the per-photo statuses by custom id. It yields
  // either a ready failure result or a status for photoOutcome.
  PhotoStatus const own =
      photoStatusOf(photoId, result->status, result->imagesStatusCustomId, kUpdatePhotosClass,
                    texts::kApiUpdateImages, texts::kNoUpdateStatus);
  if (own.failed) return *own.failed;
  try {
    // Region ids are moved only after the engine reported success for this photo. A database error
    // is translated into a protocol code; any other exception becomes UNEXPECTED_ERROR.
    _moveRegionIds(result->imagesFaceRegionsMapCustomId, database);
  } catch (database::DatabaseException const& error) {
    return {photoId, /*registeredPartially=*/false,
            common_requests::translateDatabaseErrorToErrorResponseCode(
                error.errorCode(), error.description(), kUpdatePhotosClass,
                texts::kRegionIdOperations)};
  } catch (std::exception const& error) {
    detail::logError(kUpdatePhotosClass, "processPhoto", __LINE__, texts::kUpdateDatabaseException,
                     photo.filePath() + std::string(texts::kQuoteColon) + error.what());
    return {photoId, /*registeredPartially=*/false, protocol_error::UNEXPECTED_ERROR};
  }
  return photoOutcome(photoId, *own.status, kUpdatePhotosClass,
                      std::string(texts::kApiUpdateImages));
}

}  // namespace

bool isImageIncompleteUpdateToTessivSearch2(unsigned long long customId) {
  // The query is limited to the one custom id, so the result is either empty or holds that id.
  auto const result = api::getImagesWithSpecialStatus(
      api::GetImagesWithSpecialStatusData(api::ImagesSpecialStatus::SINGLE_REGION, {customId}));
  // A non-zero engine status becomes a runtime_error carrying the code and description.
  // _processPhoto catches it.
  if (result->status.statusCode != 0) {
    throw std::runtime_error(
        std::string(texts::kSpecialStatusFailure) + std::to_string(result->status.statusCode) +
        std::string(texts::kSpecialStatusDescription) + result->status.description);
  }
  // The result is keyed by file URI, so the ids are scanned for a match instead of looked up.
  for (auto const& [fileUri, id] : result->customIds) {
    if (id == customId) return true;
  }
  return false;
}

// The shared mutexes and status objects go to BatchRequestHandler; only the database is kept here.
RequestHandlerUpdatePhotos::RequestHandlerUpdatePhotos(
    std::shared_ptr<std::mutex> statusMutex, std::shared_ptr<Status> status,
    std::shared_ptr<std::mutex> requestHandlerStatusMutex,
    std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
    std::shared_ptr<PhotoAnalysisStatus> const& photoAnalysisStatus,
    std::shared_ptr<database::Database> database)
    : BatchRequestHandler(std::move(statusMutex), std::move(status),
                          std::move(requestHandlerStatusMutex), std::move(requestHandlerStatus),
                          photoAnalysisStatus),
      database_(std::move(database)) {}

// The request's parallelism limit is turned into the processor's batch limit by batchLimit.
std::unique_ptr<BaseResponse> RequestHandlerUpdatePhotos::handleRequest(
    UpdatePhotosRequest const& request) {
  // The batch may outlive this handler: it holds the database itself.
  return processor_->processPhotos(
      MULTIPLE_PHOTOS_PROCESSOR_CLIENT_ID, request, request.photos(),
      batchLimit(request.limitParallelism()),
      [database = database_, full = request.fullUpdate()](UninitializedPhoto const& photo) {
        // The task holds its own database pointer and full-update flag by value rather than
        // reaching through this handler.
        return _processPhoto(photo, full, *database);
      });
}

// The same per-photo path as the batch task, using the handler's database_.
PhotoAnalysisResult RequestHandlerUpdatePhotos::processPhoto(UninitializedPhoto const& photo,
                                                             bool fullUpdate) const {
  return _processPhoto(photo, fullUpdate, *database_);
}

}  // namespace qor::lrplugin::request_handling::request_handler

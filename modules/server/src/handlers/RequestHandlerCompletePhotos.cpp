/*
 * Completes the engine's registration of the photos in a request. handleRequest hands the photos
 * to the shared processor with a parallelism limit, and the processor calls processPhoto for each
 * photo. processPhoto builds the engine's completion data for one file, with its image properties
 * and, when present, its crop as the image region. It then turns the engine's result, or an
 * exception, into an analysis result for that photo.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerCompletePhotos.hpp"

#include <exception>

#include "HandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

std::unique_ptr<BaseResponse> RequestHandlerCompletePhotos::handleRequest(
    CompletePhotosRequest const& request) {
  return processor_->processPhotos(MULTIPLE_PHOTOS_PROCESSOR_CLIENT_ID, request, request.photos(),
                                   batchLimit(request.limitParallelism()), &processPhoto);
}

// Never lets an exception from the engine call escape: it becomes an UNEXPECTED_ERROR result for
// this photo alone.
PhotoAnalysisResult RequestHandlerCompletePhotos::processPhoto(UninitializedPhoto const& photo) {
  constexpr char const* kClass = MULTIPLE_PHOTOS_PROCESSOR_CLIENT_ID;
  int const photoId = photo.customId();
  std::string const fileUri = photoFileUri(photo.filePath());
  // The file URI is both the only image to complete and the key that maps to the photo's custom
  // id.
  api::CompleteImagesData data({fileUri}, {{fileUri, customIdOf(photoId)}});
  data.setRegisteredImageProperties(fileUri, imagePropertiesOf(photo));
  if (photo.hasCropInfo()) {
    data.setRegisteredImageRegion(fileUri,
                                  common_requests::convertCropInfoToImageRegion(photo.cropInfo()));
  }
  std::unique_ptr<api::ImagesStatusResult> result;
  try {
    result = api::completeImages(data);
  } catch (std::exception const& error) {
    detail::logError(kClass, "processPhoto", __LINE__, texts::kCompleteException,
                     photo.filePath() + std::string(texts::kQuoteColon) + error.what());
    return {photoId, /*registeredPartially=*/false, protocol_error::UNEXPECTED_ERROR};
  }
  // photoStatusOf looks up this photo's entry among the per-image statuses; a failure from it is
  // returned as this photo's result.
  PhotoStatus const own =
      photoStatusOf(photoId, result->status, result->imagesStatusCustomId, kClass,
                    texts::kApiCompleteImages, texts::kNoCompleteStatus);
  if (own.failed) return *own.failed;
  return photoOutcome(photoId, *own.status, kClass, std::string(texts::kApiCompleteImages));
}

}  // namespace qor::lrplugin::request_handling::request_handler

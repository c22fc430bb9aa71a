#include "qor/lrplugin/request_handling/request_handler/RequestHandlerCompletePhotos.hpp"

#include <exception>

#include "../ServerLog.hpp"
#include "HandlerTexts.hpp"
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

PhotoAnalysisResult RequestHandlerCompletePhotos::processPhoto(UninitializedPhoto const& photo) {
  constexpr char const* kClass = MULTIPLE_PHOTOS_PROCESSOR_CLIENT_ID;
  int const photoId = photo.customId();
  std::string const fileUri = api::pathToFileUri(photo.filePath());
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
    detail::logError(kClass, "processPhoto", __LINE__, texts::COMPLETE_EXCEPTION,
                     photo.filePath() + texts::QUOTE_COLON + error.what());
    return {photoId, false, protocol_error::UNEXPECTED_ERROR};
  }
  if (result->status.statusCode != 0) {
    return {photoId, false,
            common_requests::translateStatusCodeToErrorResponseCode(
                result->status.statusCode, result->status.description, kClass,
                texts::API_COMPLETE_IMAGES)};
  }
  auto const own = result->imagesStatusCustomId.find(customIdOf(photoId));
  if (own == result->imagesStatusCustomId.end()) {
    detail::logError(kClass, "processPhoto", __LINE__, texts::NO_COMPLETE_STATUS);
    return {photoId, false, protocol_error::UNEXPECTED_ERROR};
  }
  return photoOutcome(photoId, own->second, kClass, texts::API_COMPLETE_IMAGES);
}

}  // namespace qor::lrplugin::request_handling::request_handler

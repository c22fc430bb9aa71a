/*
 * Lists the custom ids of all images registered with the engine and, among them, those whose
 * analysis status is ANALYZED_BEFORE_STATUS, which are reported as incomplete. It makes two engine
 * calls, first for the images with their custom ids and then for the registration status. A
 * "nothing registered" code from either call gives two empty lists instead of an error.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetAllInitializedPhotos.hpp"

#include "HandlerTexts.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/responses/AllInitializedPhotosResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;
namespace codes = qor::tessiv::error_handling;

std::unique_ptr<BaseResponse> RequestHandlerGetAllInitializedPhotos::handleRequest(
    GetAllInitializedPhotosRequest const& request) {
  checkInitialized();
  // Only custom ids are requested; thumbnails and randomized order are switched off.
  auto const images = api::getImages(api::GetImagesData(
      /*quantity=*/0, /*getThumbnail=*/false, /*getCustomId=*/true, /*randomize=*/false, {}));
  // An empty engine is a normal answer, not a failure.
  if (images->status.statusCode == codes::NO_IMAGES_REGISTERED) {
    return respond<AllInitializedPhotosResponse>(request, std::vector<int>(), std::vector<int>());
  }
  if (images->status.statusCode != 0) {
    return common_requests::createErrorResponse(images->status, request, getName(),
                                                texts::kApiGetImages);
  }
  auto const registration = api::getImagesRegistrationStatus();
  // If registration status reports no registered image, the answer is also empty rather than an
  // error.
  if (registration->status.statusCode == codes::IMAGE_NOT_REGISTERED) {
    return respond<AllInitializedPhotosResponse>(request, std::vector<int>(), std::vector<int>());
  }
  if (registration->status.statusCode != 0) {
    return common_requests::createErrorResponse(registration->status, request, getName(),
                                                texts::kApiGetRegistrationStatus);
  }
  std::vector<int> photoIds;
  std::vector<int> incompletePhotoIds;
  // Every image goes into photoIds, so incompletePhotoIds is always a subset of it.
  for (auto const& [fileUri, customId] : images->customIds) {
    int const photoId = static_cast<int>(customId);
    photoIds.push_back(photoId);
    // An image missing from the status map is treated as complete.
    auto const status = registration->imagesAnalysisStatus.find(fileUri);
    if (status != registration->imagesAnalysisStatus.end() &&
        status->second == api::AnalysisStatus::ANALYZED_BEFORE_STATUS) {
      incompletePhotoIds.push_back(photoId);
    }
  }
  return respond<AllInitializedPhotosResponse>(request, photoIds, incompletePhotoIds);
}

}  // namespace qor::lrplugin::request_handling::request_handler

/*
 * Lists the photos for which the engine recorded an error, each with its custom id and an error
 * code. The file URI is dropped.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetErrorPhotos.hpp"

#include "HandlerTexts.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/responses/ErrorPhotosResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

std::unique_ptr<BaseResponse> RequestHandlerGetErrorPhotos::handleRequest(
    GetErrorPhotosRequest const& request) {
  checkInitialized();
  // A failed call becomes an error response instead of a partial list.
  auto const result = api::getErrorImages(api::GetErrorImagesData());
  if (result->status.statusCode != 0) {
    return common_requests::createErrorResponse(result->status, request, getName(),
                                                texts::kApiGetErrorImages);
  }
  std::vector<ErrorPhoto> errorPhotos;
  for (auto const& [fileUri, customId, error] : result->errorImages) {
    auto const code = static_cast<std::uint32_t>(error);
    // Codes 1 to 3 are passed through and any other code becomes 0; for example 7 gives 0.
    errorPhotos.emplace_back(static_cast<int>(customId), code >= 1 && code <= 3 ? code : 0u);
  }
  return respond<ErrorPhotosResponse>(request, errorPhotos);
}

}  // namespace qor::lrplugin::request_handling::request_handler

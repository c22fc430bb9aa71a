/*
 * Searches for photos similar to a face descriptor sent by the client, either counting matches or
 * listing them. decodeFaceDescriptor turns the request's feature bytes into floats. These go with
 * an all-of keyword term and the photo id filter into getSimilarImagesCount or getSimilarImages.
 * Both calls use the whole-image segmenter and external face extractor plugins.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotosByFacePhotoData.hpp"

#include "PluginNames.hpp"
#include "SearchHandlerTexts.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/lrplugin/request_handling/responses/CountResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

std::vector<float> decodeFaceDescriptor(std::vector<std::uint8_t> const& bytes) {
  std::vector<float> descriptor;
  descriptor.reserve(bytes.size());
  for (std::uint8_t const b : bytes) {
    // Byte 0 becomes -1.0, and any other byte b becomes (b-1)/100, so 1 gives 0.0 and 101 gives
    // 1.0. The output has exactly one float per input byte.
    descriptor.push_back(b == 0 ? -1.0F : static_cast<float>(b - 1) / 100.0F);
  }
  return descriptor;
}

std::unique_ptr<BaseResponse> RequestHandlerGetPhotosByFacePhotoData::handleRequest(
    GetPhotosByFaceFeaturesRequest const& request) {
  // All requested tags must match, and no excluded tags are used.
  auto const keywords = api::AnnotationTerm::createFromAnnotations(
      request.tags(), /*annotationsJoinedByOr=*/false, {},
      /*excludedJoinedByOr=*/false);
  auto const photoIds = customIdsOf(request.photoIds());
  auto const descriptor = decodeFaceDescriptor(request.faceFeatures());
  // In count mode the listing call is skipped entirely, and the engine count is narrowed to 32
  // bits for the reply.
  if (request.getCount()) {
    auto const counted = api::getSimilarImagesCount(api::GetSimilarImagesCountData(
        /*useBitcodes=*/false, std::string(plugin_names::kWholeImageSegmenter),
        std::string((std::string(plugin_names::kExternalFaceExtractor))), descriptor, keywords,
        -1.0F, photoIds));
    if (counted->status.statusCode != 0) {
      return common_requests::createErrorResponse(counted->status, request, getName(),
                                                  texts::kApiGetSimilarImagesCount);
    }
    return respond<CountResponse>(request, static_cast<std::uint32_t>(counted->count));
  }
  // The listing asks for custom ids but no thumbnails, with the same plugins, descriptor, term and
  // filter as the count.
  auto const found = api::getSimilarImages(api::GetSimilarImagesData(
      request.limit(), /*getThumbnail=*/false, /*useBitcodes=*/false, /*getCustomId=*/true,
      std::string(plugin_names::kWholeImageSegmenter),
      std::string(plugin_names::kExternalFaceExtractor), descriptor, keywords, -1.0F, photoIds));
  if (found->status.statusCode != 0) {
    return common_requests::createErrorResponse(found->status, request, getName(),
                                                texts::kApiGetSimilarImages);
  }
  // Success replies are built by firstListResponse, shared with the keyword and text prompt
  // handlers.
  return firstListResponse(request, *found, getName());
}

}  // namespace qor::lrplugin::request_handling::request_handler

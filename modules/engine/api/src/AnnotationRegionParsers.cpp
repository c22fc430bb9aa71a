// Parsers of annotations, regions and recommended tags.

#include "ParserSupport.hpp"
#include "ParserTexts.hpp"
#include "qor/tessiv/api/ApiRequestParser.hpp"
#include "qor/tessiv/engine/messages/requests/AddAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/AddRegionRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CalculateRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ConfirmAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationListRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsByCustomIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsWithConfidencesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRecommendedTagsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsByIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveAnnotationRelationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveFaceRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RenameCustomAnnotationRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RotateRegionsForImagesRequest.hpp"

namespace qor::tessiv::api {

using namespace engine::messages;
using namespace parsing;

namespace {

// The region query of GetRegionsRequest and GetRegionsIdsRequest: the
// custom-id photos when any is given, else the file-URI photos.
template <class Request>
std::unique_ptr<Request> _parseRegionQuery(RegionQueryData const& data) {
  // The custom ids decide the photos whenever any is given, and the file URIs are then ignored
  // entirely; for example customIds {7} with fileUris {"a.jpg"} queries photo 7 only. The file-URI
  // path passes no custom ids.
  auto request =
      std::make_unique<Request>(data.customIds.empty() ? registeredImages(data.fileUris)
                                                       : registeredImages({}, data.customIds));
  // Both setters get fresh vector copies built from the const input, so the caller's data stays
  // unchanged.
  request->setAnnotations(std::vector<std::string>(data.annotations));
  request->setSegmenterTypes(std::vector<std::string>(data.segmenterTypes));
  typename Request::RegionTypes regionTypes;
  regionTypes.reserve(data.regionTypes.size());
  // Each integer region type is cast one to one to the segmentation enum, in input order.
  for (auto const regionType : data.regionTypes) {
    regionTypes.push_back(static_cast<algorithms::segmentation::RegionType>(regionType));
  }
  request->setRegionTypes(std::move(regionTypes));
  return request;
}

}  // namespace

// Any region id, by file URI or by custom id, makes this a region-level request; fileUris,
// customIds and segmenterType are then not used. Without region ids, the photos are tagged as a
// whole and the segmenter type is passed on.
std::unique_ptr<AddAnnotationsRequest> ApiRequestParser::parseAddAnnotationsData(
    AddAnnotationsData const& data) const {
  if (!data.fileUriRegionIds.empty() || !data.customIdRegionIds.empty()) {
    return std::make_unique<AddAnnotationsRequest>(
        imageRegions(data.fileUriRegionIds, data.customIdRegionIds), data.annotations);
  }
  return std::make_unique<AddAnnotationsRequest>(registeredImages(data.fileUris, data.customIds),
                                                 data.annotations, data.segmenterType);
}

// The same rule as for adding annotations: region ids, if any, take over from the photo lists.
// Here the tagger types go into both forms of the request.
std::unique_ptr<RemoveAnnotationRelationsRequest>
ApiRequestParser::parseRemoveAnnotationRelationsData(
    RemoveAnnotationRelationsData const& data) const {
  if (!data.fileUriRegionIds.empty() || !data.customIdRegionIds.empty()) {
    return std::make_unique<RemoveAnnotationRelationsRequest>(
        imageRegions(data.fileUriRegionIds, data.customIdRegionIds), data.annotations,
        data.taggerTypes);
  }
  return std::make_unique<RemoveAnnotationRelationsRequest>(
      registeredImages(data.fileUris, data.customIds), data.annotations, data.taggerTypes);
}

// Unlike adding or removing relations, there is no region-level form: confirmation always names
// photos, by file URI and custom id together.
std::unique_ptr<ConfirmAnnotationsRequest> ApiRequestParser::parseConfirmAnnotationsData(
    ConfirmAnnotationsData const& data) const {
  return std::make_unique<ConfirmAnnotationsRequest>(
      registeredImages(data.fileUris, data.customIds), data.annotations, data.segmenterType);
}

std::unique_ptr<RenameCustomAnnotationRequest> ApiRequestParser::parseRenameCustomAnnotationData(
    RenameCustomAnnotationData const& data) const {
  return std::make_unique<RenameCustomAnnotationRequest>(data.annotation, data.newName);
}

std::unique_ptr<RemoveAnnotationsRequest> ApiRequestParser::parseRemoveAnnotationsData(
    RemoveAnnotationsData const& data) const {
  return std::make_unique<RemoveAnnotationsRequest>(data.annotations);
}

// Only file URIs are read here; custom ids go through parseGetAnnotationsByCustomIdsData. An empty
// tagger list leaves the request's own tagger setting untouched.
std::unique_ptr<GetAnnotationsWithConfidencesRequest> ApiRequestParser::parseGetAnnotationsData(
    GetAnnotationsData const& data) const {
  auto request =
      std::make_unique<GetAnnotationsWithConfidencesRequest>(registeredImages(data.fileUris));
  if (!data.taggerTypes.empty()) {
    request->setTaggerTypes(std::vector<std::string>(data.taggerTypes));
  }
  return request;
}

std::unique_ptr<GetAnnotationsByCustomIdsRequest>
ApiRequestParser::parseGetAnnotationsByCustomIdsData(
    GetAnnotationsByCustomIdsData const& data) const {
  // As with file URIs, the tagger types are set only when the list is non-empty.
  auto request = std::make_unique<GetAnnotationsByCustomIdsRequest>(data.customIds);
  if (!data.taggerTypes.empty()) {
    request->setTaggerTypes(std::vector<std::string>(data.taggerTypes));
  }
  return request;
}

std::unique_ptr<GetAnnotationListRequest> ApiRequestParser::parseGetAnnotationListData(
    GetAnnotationListData const& data) const {
  return std::make_unique<GetAnnotationListRequest>(data.taggerType);
}

std::unique_ptr<AddRegionRequest> ApiRequestParser::parseAddRegionData(
    AddRegionData const& data) const {
  // The region shape is parsed with the segmenter type it belongs to, before the photo is
  // resolved.
  auto region =
      _parseImageRegion(data.region, data.segmenterType, kImageRegionFirst, kImageRegionSecond);
  auto const image = namedImage(data.fileUri, data.customId);
  // An empty imageToAnalyze selects the constructor without a separate image to analyse; otherwise
  // that image's URI is passed alongside the named photo.
  if (data.imageToAnalyze.empty()) {
    return std::make_unique<AddRegionRequest>(image, std::move(region));
  }
  return std::make_unique<AddRegionRequest>(image, data.imageToAnalyze, std::move(region));
}

std::unique_ptr<RemoveFaceRegionsRequest> ApiRequestParser::parseRemoveFaceRegionsData(
    RemoveFaceRegionsData const& data) const {
  return std::make_unique<RemoveFaceRegionsRequest>(namedImage(data.fileUri, data.customId),
                                                    data.regionIds);
}

std::unique_ptr<RotateRegionsForImagesRequest> ApiRequestParser::parseRotateRegionsForImagesData(
    RotateRegionsForImagesData const& data) const {
  // Each input tuple becomes one rotation entry, in input order: the photo is named as registered
  // by its file URI, and both orientations are cast to ExifOrientation.
  std::vector<engine::ImageRotationInfo> rotations;
  rotations.reserve(data.imageRotationInfos.size());
  for (auto const& [fileUri, oldOrientation, newOrientation, aspectRatio] :
       data.imageRotationInfos) {
    rotations.push_back({engine::RegisteredImage(fileUri),
                         static_cast<engine::ExifOrientation>(oldOrientation),
                         static_cast<engine::ExifOrientation>(newOrientation), aspectRatio});
  }
  return std::make_unique<RotateRegionsForImagesRequest>(std::move(rotations));
}

std::unique_ptr<CalculateRegionsRequest> ApiRequestParser::parseCalculateRegionsData(
    CalculateRegionsData const& data) const {
  // The photo is named as unregistered, so regions are computed for its file URI rather than read
  // from stored ones.
  return std::make_unique<CalculateRegionsRequest>(engine::UnregisteredImage(data.fileUri),
                                                   data.segmenterTypes);
}

std::unique_ptr<GetRegionsByIdsRequest> ApiRequestParser::parseGetRegionsByIdsData(
    GetRegionsByIdsData const& data) const {
  return std::make_unique<GetRegionsByIdsRequest>(data.regionIds);
}

std::unique_ptr<GetRegionsRequest> ApiRequestParser::parseGetRegionsData(
    GetRegionsData const& data) const {
  return _parseRegionQuery<GetRegionsRequest>(data);
}

std::unique_ptr<GetRegionsIdsRequest> ApiRequestParser::parseGetRegionsIdsData(
    GetRegionsIdsData const& data) const {
  return _parseRegionQuery<GetRegionsIdsRequest>(data);
}

std::unique_ptr<GetRecommendedTagsRequest> ApiRequestParser::parseGetRecommendedTagsData(
    GetRecommendedTagsData const& data) const {
  // Registered photos are added to the example list before unregistered ones, each with its
  // properties and region looked up by its own file URI.
  engine::ExampleImageList images;
  GetRecommendedTagsRequest::ImagesToAnalyze imagesToAnalyze;
  for (auto const& fileUri : data.registeredImageFileUris) {
    engine::RegisteredImage image(fileUri);
    applyPropertiesAndRegion(image, fileUri, data.imageProperties, data.imageRegions);
    // A registered photo may have a separate image to analyse; that copy takes the properties,
    // region and image bytes keyed by the analysed URI, not by the registered one.
    if (auto const* analysedUri = entryOf(data.fileUrisToAnalyze, fileUri)) {
      engine::UnregisteredImage analysed(*analysedUri);
      applyPropertiesAndRegion(analysed, *analysedUri, data.imageProperties, data.imageRegions);
      if (auto const* bytes = entryOf(data.imageData, *analysedUri)) {
        analysed.addImageData(*bytes);
      }
      // The map key is built from image here, before image is moved into the example list below,
      // so this order must be kept.
      imagesToAnalyze.emplace(image, std::move(analysed));
    }
    images.addRegisteredImage(std::move(image));
  }
  for (auto const& fileUri : data.unregisteredImageFileUris) {
    engine::UnregisteredImage image(fileUri);
    applyPropertiesAndRegion(image, fileUri, data.imageProperties, data.imageRegions);
    images.addUnregisteredImage(std::move(image));
  }
  // The mode is checked only after both lists are built; any value numerically above READ fails
  // with INTERNAL_ERROR before a request is created.
  if (number(data.mode) > number(RecommendedTagsMode::READ)) {
    fail(error_handling::INTERNAL_ERROR, texts::kRecommendedTagsMode);
  }
  auto request = std::make_unique<GetRecommendedTagsRequest>(
      std::move(images), static_cast<engine::RecommendedTagsMode>(data.mode));
  request->setImagesToAnalyze(std::move(imagesToAnalyze));
  // Unlike the annotation queries, the tagger types are always set, even when the list is empty.
  request->setTaggerTypes(data.taggerTypes);
  // Zero leaves the request's own minimum preview size; only a non-zero value is passed on.
  if (data.minimumPreviewSquarePixel != 0) {
    request->setMinimumPreviewSquarePixel(data.minimumPreviewSquarePixel);
  }
  return request;
}

}  // namespace qor::tessiv::api

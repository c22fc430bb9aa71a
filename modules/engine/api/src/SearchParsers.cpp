// Parsers of the keyword, similarity and face searches, the distance limits
// and the clustering.

#include "ParserSupport.hpp"
#include "ParserTexts.hpp"
#include "qor/tessiv/api/ApiRequestParser.hpp"
#include "qor/tessiv/engine/messages/requests/ConvertDistanceLimitRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetDistanceLimitRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesByTextDescriptionRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetSimilarFacesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetSimilarImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ImageClusteringRequest.hpp"

namespace qor::tessiv::api {

using namespace engine::messages;
using namespace parsing;

namespace {

using SearchImages = std::deque<unsigned long long>;

// The keyword restriction and the custom ids searched within, each only when
// given.
template <class Request>
void _setKeywordsAndSearchImages(Request& request, Keywords const& annotations,
                                 std::vector<unsigned long long> const& searchImages) {
  // An unset keyword term means setAnnotations is never called, so the request keeps whatever it
  // had without a keyword restriction.
  if (annotations) {
    request.setAnnotations(_convertAnnotationTerm(annotations));
  }
  if (!searchImages.empty()) {
    // An empty list skips the call entirely rather than passing an empty deque. The ids are copied
    // from the vector into the deque type the request takes.
    request.setSearchImages(copied<SearchImages>(searchImages));
  }
}

// The similar-images request from examples or from a descriptor; `limits`
// gives the result limit, thumbnail and custom-id flags, or null in count
// mode.
std::unique_ptr<GetSimilarImagesRequest> _parseSimilarImages(GetSimilarImagesDataBase const& data,
                                                             GetSimilarImagesData const* limits) {
  // Examples are added in a fixed order: registered photos by file URI, then registered photos by
  // custom id, then unregistered photos.
  engine::ExampleImageList examples;
  for (auto const& fileUri : data.registeredImageFileUris) {
    examples.addRegisteredImage(engine::RegisteredImage(fileUri));
  }
  for (auto const& customId : data.registeredImageCustomIds) {
    examples.addRegisteredImage(engine::RegisteredImage(customId));
  }
  for (auto const& fileUri : data.unregisteredImageFileUris) {
    engine::UnregisteredImage image(fileUri);
    // entryOf yields null when the map has no bytes for this URI. The unregistered image is then
    // added without image data instead of being skipped.
    if (auto const* bytes = entryOf(data.unregisteredImageData, fileUri)) {
      image.addImageData(*bytes);
    }
    examples.addUnregisteredImage(std::move(image));
  }
  // A local copy is needed because the descriptor is moved into the request below while `data` is
  // const.
  std::vector<float> descriptor = data.featureData;
  std::unique_ptr<GetSimilarImagesRequest> request;
  // An empty descriptor selects the example-based constructors. Null `limits` picks the count
  // form, which takes no limit, thumbnail or custom-id flag and passes true as its last argument.
  if (descriptor.empty()) {
    request = limits ? std::make_unique<GetSimilarImagesRequest>(
                           std::move(examples), data.segmenterType, limits->limit,
                           limits->getThumbnail, data.useBitcodes, limits->getCustomId)
                     : std::make_unique<GetSimilarImagesRequest>(
                           std::move(examples), data.segmenterType, data.useBitcodes, true);
    // Feature types are only forwarded on the example path. On the descriptor path the single type
    // goes into the constructor instead.
    if (!data.featureTypes.empty()) {
      request->setFeatureTypes(std::vector<std::string>(data.featureTypes));
    }
  } else {
    // The check runs before front(), so front() never touches an empty vector. For example, a
    // descriptor with types {"a","b"} or {} fails here with kFeatureDataTypes.
    if (data.featureTypes.size() != 1) {
      fail(error_handling::INVALID_ARGUMENT, texts::kFeatureDataTypes);
    }
    auto const& featureType = data.featureTypes.front();
    request = limits ? std::make_unique<GetSimilarImagesRequest>(
                           std::move(descriptor), data.segmenterType, featureType, limits->limit,
                           limits->getThumbnail, data.useBitcodes, limits->getCustomId)
                     : std::make_unique<GetSimilarImagesRequest>(std::move(descriptor),
                                                                 data.segmenterType, featureType,
                                                                 data.useBitcodes, true);
  }
  // These optional settings apply to both constructor paths. Each is set only when given.
  if (data.annotations) {
    request->setAnnotations(_convertAnnotationTerm(data.annotations));
  }
  if (!data.distanceLimits.empty()) {
    // The limits are copied into the request's own DistanceLimits type.
    request->setDistanceLimits(GetSimilarImagesRequest::DistanceLimits(data.distanceLimits));
  }
  if (!data.searchImages.empty()) {
    request->setSearchImages(copied<SearchImages>(data.searchImages));
  }
  return request;
}

// The given shapes of one photo in region-key order, with the running count
// `k` of every shape converted for the request.
GetSimilarFacesRequest::UnstoredRegions _parseFaceShapes(GetSimilarFacesData::Regions const& shapes,
                                                         std::string const& segmenterType, int& k) {
  // `k` is shared by the caller across all photos. Each shape gets the region number
  // kImageRegionFirst + k, so numbers never repeat within one request. For example, if the first
  // photo has two shapes (k 0 and 1), the next photo's first shape uses kImageRegionFirst + 2.
  GetSimilarFacesRequest::UnstoredRegions converted;
  for (auto const& [key, shape] : shapes) {
    converted.emplace(key, _parseImageRegion(shape, segmenterType, kImageRegionFirst + k, k));
    ++k;
  }
  return converted;
}

void _checkApplication(DistanceLimitApplication application, std::string_view text) {
  // Only the upper bound is checked. Any value above IMAGE_CLUSTERING fails with the caller's
  // prefix followed by the number.
  if (number(application) > number(DistanceLimitApplication::IMAGE_CLUSTERING)) {
    fail(error_handling::INVALID_ARGUMENT, std::string(text) + numberText(application));
  }
}

}  // namespace

std::unique_ptr<GetImagesRequest> ApiRequestParser::parseGetImagesData(
    GetImagesData const& data) const {
  // The list request takes quantity, thumbnail, custom-id and randomize flags in its constructor;
  // sort order and re-sort are set after it.
  auto request = std::make_unique<GetImagesRequest>(data.quantity, data.getThumbnail,
                                                    data.getCustomId, data.randomize);
  request->setInvertSortOrder(data.invertSortOrder);
  request->setUseReSort(data.useReSort);
  _setKeywordsAndSearchImages(*request, data.annotations, data.searchImages);
  return request;
}

std::unique_ptr<GetImagesRequest> ApiRequestParser::parseGetImagesCountData(
    GetImagesCountData const& data) const {
  // The count request is built with the one-argument constructor. Only the keyword term and the
  // search ids are added to it, with no sorting or quantity.
  auto request = std::make_unique<GetImagesRequest>(true);
  _setKeywordsAndSearchImages(*request, data.annotations, data.searchImages);
  return request;
}

std::unique_ptr<GetSimilarImagesRequest> ApiRequestParser::parseGetSimilarImagesData(
    GetSimilarImagesData const& data) const {
  // The same object is passed as both the base data and `limits`, so the limit, thumbnail and
  // custom-id flags come from the request itself.
  return _parseSimilarImages(data, &data);
}

std::unique_ptr<GetSimilarImagesRequest> ApiRequestParser::parseGetSimilarImagesCountData(
    GetSimilarImagesCountData const& data) const {
  // Null limits select the count constructors in _parseSimilarImages.
  return _parseSimilarImages(data, /*limits=*/nullptr);
}

std::unique_ptr<GetImagesByTextDescriptionRequest>
ApiRequestParser::parseGetImagesByTextDescriptionData(
    GetImagesByTextDescriptionData const& data) const {
  // The text search takes a single feature type and distance limit in the constructor. Keywords
  // and search ids are added afterwards only when given.
  auto request = std::make_unique<GetImagesByTextDescriptionRequest>(
      data.text, data.featureType, data.limit, data.distanceLimit, data.useBitcodes,
      data.getCustomId);
  _setKeywordsAndSearchImages(*request, data.annotations, data.searchImages);
  return request;
}

std::unique_ptr<GetSimilarFacesRequest> ApiRequestParser::parseGetSimilarFacesData(
    GetSimilarFacesData const& data) const {
  // Photos identified by custom id come first in `registered`, then photos by file URI. The
  // reserve sizes the vector for both loops.
  std::vector<engine::RegisteredImage> registered;
  GetSimilarFacesRequest::RegisteredImageRegions storedRegions;
  GetSimilarFacesRequest::RegisteredImageUnregisteredRegions registeredShapes;
  GetSimilarFacesRequest::UnregisteredImageRegions unregisteredShapes;
  registered.reserve(data.registeredImageCustomIds.size() + data.registeredImageFileUris.size());
  for (auto const& customId : data.registeredImageCustomIds) {
    registered.emplace_back(customId);
    // Stored region ids are attached only to photos with an entry in the by-custom-id map. The key
    // is a copy of the photo just appended.
    if (auto const* regionIds = entryOf(data.registeredImageRegionsByCustomId, customId)) {
      storedRegions.emplace(registered.back(), *regionIds);
    }
  }
  // The shape counter starts at 0 once for the whole request. Registered and unregistered photos
  // therefore draw region numbers from one sequence.
  int k = 0;
  for (auto const& fileUri : data.registeredImageFileUris) {
    registered.emplace_back(fileUri);
    if (auto const* regionIds = entryOf(data.registeredImageRegionsByFileUri, fileUri)) {
      storedRegions.emplace(registered.back(), *regionIds);
    }
    // Unstored shapes are looked up by file URI, so only photos registered by file URI can carry
    // them. Photos named by custom id never do.
    if (auto const* shapes = entryOf(data.unregisteredRegions, fileUri)) {
      registeredShapes.emplace(registered.back(), _parseFaceShapes(*shapes, data.segmenterType, k));
    }
  }
  // An unregistered photo with no shapes entry adds nothing to any container. The
  // unregistered-image list passed to the constructor is always empty, so such a photo takes no
  // part in the search.
  for (auto const& fileUri : data.unregisteredImageFileUris) {
    if (auto const* shapes = entryOf(data.unregisteredRegions, fileUri)) {
      unregisteredShapes.emplace(engine::UnregisteredImage(fileUri),
                                 _parseFaceShapes(*shapes, data.segmenterType, k));
    }
  }
  // The conjunction is converted with a plain static_cast, so its number passes through unchanged.
  auto request = std::make_unique<GetSimilarFacesRequest>(
      data.limit, data.distanceLimit,
      static_cast<engine::SimilarFacesConjunction>(data.conjunction), data.getThumbnail,
      data.getCustomId, std::move(registered), std::vector<engine::UnregisteredImage>(),
      std::move(storedRegions), std::move(registeredShapes), std::move(unregisteredShapes),
      data.preprocessUnregisteredRegions, data.segmenterType, data.featureType);
  // The region keyword term and the photo keyword term are converted and set independently, each
  // only when given.
  if (data.regionAnnotations) {
    request->setRegionAnnotations(_convertAnnotationTerm(data.regionAnnotations));
  }
  if (data.annotations) {
    request->setAnnotations(_convertAnnotationTerm(data.annotations));
  }
  // Restriction ids are added one at a time in the order given.
  for (auto const& customId : data.restrictionCustomIds) {
    request->addRestrictionCustomId(customId);
  }
  return request;
}

std::unique_ptr<GetDistanceLimitRequest> ApiRequestParser::parseGetDistanceLimitData(
    GetDistanceLimitData const& data) const {
  // Both bounds are checked. For example, a level numbered below LOOSE fails with kLevel followed
  // by its number.
  if (number(data.distanceLimitLevel) < number(DistanceLimitLevel::LOOSE) ||
      number(data.distanceLimitLevel) > number(DistanceLimitLevel::RESTRICTIVE)) {
    fail(error_handling::INVALID_ARGUMENT,
         std::string(texts::kLevel) + numberText(data.distanceLimitLevel));
  }
  // The level is checked first, so input with both fields invalid reports the level.
  _checkApplication(data.distanceLimitApplication, texts::kApplication);
  // The casts to the utility enums run only after both range checks have passed.
  return std::make_unique<GetDistanceLimitRequest>(
      data.featureType, static_cast<utility::DistanceLimitLevel>(data.distanceLimitLevel),
      data.withBitcodes,
      static_cast<utility::DistanceLimitApplication>(data.distanceLimitApplication));
}

std::unique_ptr<ConvertDistanceLimitRequest> ApiRequestParser::parseConvertDistanceLimitData(
    ConvertDistanceLimitData const& data) const {
  // Only the application is validated here; the value and the direction flag are passed as given.
  _checkApplication(data.distanceLimitApplication, texts::kConvertApplication);
  return std::make_unique<ConvertDistanceLimitRequest>(
      data.value, data.toNormalized, data.featureType, data.withBitcodes,
      static_cast<utility::DistanceLimitApplication>(data.distanceLimitApplication));
}

std::unique_ptr<ImageClusteringRequest> ApiRequestParser::parseImageClusteringData(
    ImageClusteringData const& data) const {
  // File URIs take precedence. If both lists are given, the custom ids and their cluster
  // assignments are ignored.
  if (!data.fileUris.empty()) {
    return std::make_unique<ImageClusteringRequest>(
        registeredImages(data.fileUris), data.segmenterType, data.featureType, data.getCustomId,
        copied<ImageClusteringRequest::Timestamps>(data.timestamps),
        copied<ImageClusteringRequest::AssignmentsByFileUri>(
            data.userDefinedClusterAssignmentsFileUri),
        data.userDefinedThreshold, data.numIterations, data.removeDuplicates);
  }
  // With custom ids only, the photos are registered by id and the by-custom-id assignments are
  // used.
  if (!data.customIds.empty()) {
    return std::make_unique<ImageClusteringRequest>(
        registeredImages({}, data.customIds), data.segmenterType, data.featureType,
        data.getCustomId, copied<ImageClusteringRequest::Timestamps>(data.timestamps),
        copied<ImageClusteringRequest::AssignmentsByCustomId>(
            data.userDefinedClusterAssignmentsCustomId),
        data.userDefinedThreshold, data.numIterations, data.removeDuplicates);
  }
  // With neither list given, the request carries no photos, timestamps or assignments.
  return std::make_unique<ImageClusteringRequest>(data.segmenterType, data.featureType,
                                                  data.getCustomId, data.userDefinedThreshold,
                                                  data.numIterations, data.removeDuplicates);
}

}  // namespace qor::tessiv::api

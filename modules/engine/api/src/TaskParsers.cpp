// Parsers of duplicates, culling, sorting, asynchronous tasks and maintenance.

#include "ParserSupport.hpp"
#include "ParserTexts.hpp"
#include "qor/tessiv/api/ApiRequestParser.hpp"
#include "qor/tessiv/engine/messages/requests/AddUpdateStepRequest.hpp"
#include "qor/tessiv/engine/messages/requests/BackupDatabaseRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CancelAsyncTaskRequest.hpp"
#include "qor/tessiv/engine/messages/requests/FilterDuplicateImagesByFileHashesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/FindDuplicateImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskResultRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetEntireImageRegionIdRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetNumberOfImagesRequiringBitcodeRepairRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ImageSortingRequest.hpp"
#include "qor/tessiv/engine/messages/requests/PerformAutoCullingRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemovePluginsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RepairBitcodesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateTaggerRequest.hpp"

namespace qor::tessiv::api {

using namespace engine::messages;
using namespace parsing;

namespace {

using Method = engine::FindDuplicatesMethod;
using Clusters = FindDuplicateImagesRequest::Clusters;
using CustomIdQueue = FindDuplicateImagesRequest::CustomIds;

// The groups as engine members, each named by `nameOf(customId)`, similarity
// 1.0: the value the caller passes back is not used.
template <class NameOf>
Clusters _clusters(DuplicateClusters const& clusters, NameOf nameOf) {
  // Groups keep their input order, and so do the members within each group.
  Clusters converted;
  converted.reserve(clusters.size());
  for (auto const& group : clusters) {
    auto& members = converted.emplace_back();
    members.reserve(group.size());
    // The similarity field is read but replaced by 1.0 on each member. The source and destination
    // flags are passed through.
    for (auto const& [customId, similarity, fromSource, fromDestination] : group) {
      members.emplace_back(nameOf(customId), 1.0, fromSource, fromDestination);
    }
  }
  return converted;
}

template <class Variant>
Variant const& _variant(FindDuplicateImagesData const& data) {
  // A reference dynamic_cast throws std::bad_cast if the object's dynamic type does not match the
  // variant chosen from getType().
  return dynamic_cast<Variant const&>(data);
}

// What every variant but the refinement hands over: the feature searched and
// the capture times.
template <class Variant>
void _setSearch(FindDuplicateImagesRequest& request, Variant const& variant, Method method) {
  // The bitcode feature type and the timestamps are set for every variant that calls this. The
  // refinement variant does not call it.
  request.setFindDuplicatesMethod(method);
  request.setBitcodeFeatureType(variant.bitcodeFeatureType);
  request.setTimestamps(copied<FindDuplicateImagesRequest::Timestamps>(variant.timestamps));
}

void _setThumbnails(FindDuplicateImagesRequest& request, ThumbnailFileUris const& thumbnails) {
  request.setThumbnailsForSsim(FindDuplicateImagesRequest::Thumbnails(thumbnails));
}

void _setVariant(FindDuplicateImagesRequest& request, FindDuplicateImagesData const& data) {
  // Each case returns, so control only reaches the failure below for a type value outside the six
  // cases.
  switch (data.getType()) {
    case FindDuplicateImagesDataType::FAST_WITH_BITCODES: {
      auto const& variant = _variant<FindDuplicateImagesFastWithBitcodesData>(data);
      // Bitcode clustering needs only the number of bits beyond the shared search settings.
      _setSearch(request, variant, Method::BITCODE_CLUSTERS);
      request.setNumberOfBitsToUse(variant.numberOfBitsToUse);
      return;
    }
    case FindDuplicateImagesDataType::WITH_DESCRIPTORS: {
      auto const& variant = _variant<FindDuplicateImagesWithDescriptorsData>(data);
      _setSearch(request, variant, Method::DESCRIPTOR_CLUSTERS);
      request.setBitcodeDistanceLimit(variant.bitcodeDistanceLimit);
      return;
    }
    // The refinement sets no bitcode feature type or timestamps. Its clusters name each member by
    // custom id alone.
    case FindDuplicateImagesDataType::REFINE_WITH_SSIM: {
      auto const& variant = _variant<RefineDuplicatesWithSsimData>(data);
      request.setFindDuplicatesMethod(Method::REFINE_CLUSTERS);
      request.setClusters(_clusters(variant.clusters, [](unsigned long long customId) {
        return engine::RegisteredImage(customId);
      }));
      request.setSsimDistanceLimit(variant.ssimDistanceLimit);
      _setThumbnails(request, variant.thumbnailsForSsim);
      return;
    }
    // Both fast variants use Method::FAST. This one adds SSIM thumbnails and an SSIM limit, while
    // the descriptor one adds a descriptor feature type and distance limit.
    case FindDuplicateImagesDataType::FAST_WITH_SSIM: {
      auto const& variant = _variant<FindDuplicateImagesFastWithSsimData>(data);
      _setSearch(request, variant, Method::FAST);
      request.setNumberOfBitsToUse(variant.numberOfBitsToUse);
      request.setSsimDistanceLimit(variant.ssimDistanceLimit);
      _setThumbnails(request, variant.thumbnailsForSsim);
      return;
    }
    case FindDuplicateImagesDataType::FAST_WITH_DESCRIPTORS: {
      auto const& variant = _variant<FindDuplicateImagesFastWithDescriptorsData>(data);
      _setSearch(request, variant, Method::FAST);
      request.setDescriptorFeatureType(variant.descriptorFeatureType);
      request.setNumberOfBitsToUse(variant.numberOfBitsToUse);
      request.setDescriptorDistanceLimit(variant.descriptorDistanceLimit);
      return;
    }
    // The accurate method takes both a bitcode limit and an SSIM limit, plus the thumbnails the
    // SSIM step reads.
    case FindDuplicateImagesDataType::ACCURATE: {
      auto const& variant = _variant<FindDuplicateImagesAccurateData>(data);
      _setSearch(request, variant, Method::ACCURATE);
      request.setBitcodeDistanceLimit(variant.bitcodeDistanceLimit);
      request.setSsimDistanceLimit(variant.ssimDistanceLimit);
      _setThumbnails(request, variant.thumbnailsForSsim);
      return;
    }
  }
  // Raised for any type value not handled above, with kDuplicateType followed by the number.
  fail(error_handling::INVALID_ARGUMENT,
       std::string(texts::kDuplicateType) + numberText(data.getType()));
}

// The culling containers keyed by the engine's own hash of the pair.
template <class Target, class Source>
Target _rehashed(Source const& source) {
  // The reserve sizes the target once, then the range insert rehashes every pair with the target
  // container's hash.
  Target target;
  target.reserve(source.size());
  target.insert(source.begin(), source.end());
  return target;
}

}  // namespace

std::unique_ptr<FindDuplicateImagesRequest> ApiRequestParser::parseFindDuplicateImagesData(
    FindDuplicateImagesData const& data, bool asynchronous) const {
  auto request = std::make_unique<FindDuplicateImagesRequest>(asynchronous);
  // The variant is set first, so an unknown type or a mismatched dynamic type throws before any
  // other field is touched.
  _setVariant(*request, data);
  request->setNumThreads(data.numThreads);
  // Each id list is forwarded only when it is non-empty.
  if (!data.searchImages.empty()) {
    request->setSearchImages(copied<CustomIdQueue>(data.searchImages));
  }
  if (!data.sourceImages.empty()) {
    request->setSourceImages(copied<CustomIdQueue>(data.sourceImages));
  }
  if (!data.destinationImages.empty()) {
    request->setDestinationImages(copied<CustomIdQueue>(data.destinationImages));
  }
  return request;
}

std::unique_ptr<FilterDuplicateImagesByFileHashesRequest>
ApiRequestParser::parseFilterDuplicateImagesByFileHashesData(
    FilterDuplicateImagesByFileHashesData const& data, bool asynchronous) const {
  auto request = std::make_unique<FilterDuplicateImagesByFileHashesRequest>(asynchronous);
  // Each member is built with both its file URI and its custom id. A custom id missing from
  // fileUris aborts the whole parse at that member.
  request->setClusters(_clusters(data.clusters, [&](unsigned long long customId) {
    auto const* fileUri = entryOf(data.fileUris, customId);
    if (fileUri == nullptr) {
      fail(error_handling::INVALID_ARGUMENT, texts::kFileUrisRequired);
    }
    return engine::RegisteredImage(*fileUri, customId);
  }));
  return request;
}

std::unique_ptr<PerformAutoCullingRequest> ApiRequestParser::parsePerformAutoCullingData(
    PerformAutoCullingData const& data) const {
  PerformAutoCullingRequest::InputCollectionsWithRegions collectionsWithRegions;
  collectionsWithRegions.reserve(data.inputCollectionsWithRegions.size());
  // Each collection is rehashed into the request's element type, keeping the input order of the
  // collections.
  for (auto const& collection : data.inputCollectionsWithRegions) {
    collectionsWithRegions.push_back(
        _rehashed<PerformAutoCullingRequest::InputCollectionsWithRegions::value_type>(collection));
  }
  auto request = std::make_unique<PerformAutoCullingRequest>(
      data.inputCollections, std::move(collectionsWithRegions), data.annotations,
      _rehashed<PerformAutoCullingRequest::AnnotationsWithRegions>(data.annotationsWithRegions),
      data.getCustomIds, data.cullRemainingScenesWithoutFaces);
  // Each has-flag gates its own setter, so the two are independent and both may be set.
  if (data.hasNumImagesPerScene) {
    request->setNumImagesPerScene(data.numImagesPerScene);
  }
  if (data.hasPercentageOfImagesPerScene) {
    request->setPercentageOfImagesPerScene(data.percentageOfImagesPerScene);
  }
  return request;
}

std::unique_ptr<ImageSortingRequest> ApiRequestParser::parseImageSortingData(
    ImageSortingData const& data) const {
  // The custom ids, regions and keywords are handed to the constructor unchanged.
  return std::make_unique<ImageSortingRequest>(data.registeredImageCustomIds, data.regions,
                                               data.annotations);
}

std::unique_ptr<GetAsyncTaskStatusRequest> ApiRequestParser::parseGetAsyncTaskStatusData(
    GetAsyncTaskStatusData const& data) const {
  return std::make_unique<GetAsyncTaskStatusRequest>(data.taskId);
}

std::unique_ptr<GetAsyncTaskResultRequest> ApiRequestParser::parseGetAsyncTaskResultData(
    GetAsyncTaskResultData const& data, AsyncTaskType const& expectedType) const {
  // The expected task type is supplied by the caller rather than read from `data`.
  return std::make_unique<GetAsyncTaskResultRequest>(data.taskId, expectedType);
}

std::unique_ptr<CancelAsyncTaskRequest> ApiRequestParser::parseCancelAsyncTaskData(
    CancelAsyncTaskData const& data) const {
  return std::make_unique<CancelAsyncTaskRequest>(data.taskId);
}

std::unique_ptr<RepairBitcodesRequest> ApiRequestParser::parseRepairBitcodesData(
    bool asynchronous) const {
  // Only the synchronous/asynchronous choice is carried; there is no data to parse.
  return std::make_unique<RepairBitcodesRequest>(asynchronous);
}

std::unique_ptr<GetNumberOfImagesRequiringBitcodeRepairRequest>
ApiRequestParser::parseGetNumberOfImagesRequiringBitcodeRepair() const {
  return std::make_unique<GetNumberOfImagesRequiringBitcodeRepairRequest>();
}

std::unique_ptr<GetEntireImageRegionIdRequest> ApiRequestParser::parseGetEntireImageRegionId()
    const {
  return std::make_unique<GetEntireImageRegionIdRequest>();
}

std::unique_ptr<BackupDatabaseRequest> ApiRequestParser::parseBackupDatabaseData(
    BackupDatabaseData const& data) const {
  return std::make_unique<BackupDatabaseRequest>(data.destinationPath);
}

std::unique_ptr<AddUpdateStepRequest> ApiRequestParser::parseAddUpdateStepData(
    AddUpdateStepData const& data) const {
  return std::make_unique<AddUpdateStepRequest>(data.updateStepIdentifier);
}

std::unique_ptr<UpdateTaggerRequest> ApiRequestParser::parseUpdateTaggerData(
    UpdateTaggerData const& data) const {
  auto request = std::make_unique<UpdateTaggerRequest>(data.taggerType);
  // The old name is set unconditionally, whatever its value.
  request->setOldName(data.oldName);
  return request;
}

std::unique_ptr<RemovePluginsRequest> ApiRequestParser::parseRemovePluginsData(
    RemovePluginsData const& data) const {
  // The four plugin-type lists are forwarded as given, with none checked or filtered.
  return std::make_unique<RemovePluginsRequest>(data.segmenterTypes, data.featureTypes,
                                                data.bitcodeMapperTypes, data.taggerTypes);
}

}  // namespace qor::tessiv::api

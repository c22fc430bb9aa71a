// Parsers of registration, files and photo lists.

#include "ParserSupport.hpp"
#include "ParserTexts.hpp"
#include "qor/tessiv/api/ApiRequestParser.hpp"
#include "qor/tessiv/engine/messages/requests/CompleteImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/DeregisterImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetDescriptorsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetErrorImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetFileUrisByIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetIdsByFileUrisRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesInDirectoryRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesWithSpecialStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetPluginVersionInformationRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetTessivInfoRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetThumbnailsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RegisterImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateFileUriRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateFileUrisRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateImagesRequest.hpp"

namespace qor::tessiv::api {

using namespace engine::messages;
using namespace parsing;

std::unique_ptr<RegisterImagesRequest> ApiRequestParser::parseRegisterImagesData(
    RegisterImagesData const& data) const {
  std::deque<engine::UnregisteredImage> images;
  for (auto const& fileUri : data.fileUris) {
    engine::UnregisteredImage image(fileUri);
    // Every lookup goes by this URI, so map entries for URIs absent from `fileUris` are silently
    // ignored.
    applyExtras(image, fileUri, data.customIds, data.imageProperties, data.imageRegions);
    images.push_back(std::move(image));
  }
  auto request = std::make_unique<RegisterImagesRequest>(std::move(images));
  // Aliases need the request object, so they are set only after all images have been moved into
  // it.
  setImageAliases(*request, data.fileUris, data.imageAliases);
  request->setStoreOriginal(data.storeOriginal);
  request->setAnalyze(data.analyze);
  request->setAutocomplete(data.autocomplete);
  return request;
}

std::unique_ptr<CompleteImagesRequest> ApiRequestParser::parseCompleteImagesData(
    CompleteImagesData const& data) const {
  // Completion takes only the per-photo extras; aliases and flags in the data are not read.
  return std::make_unique<CompleteImagesRequest>(_parsePartiallyRegisteredImages(
      data.fileUris, data.customIds, data.imageProperties, data.imageRegions));
}

std::unique_ptr<UpdateImagesRequest> ApiRequestParser::parseUpdateImagesData(
    UpdateImagesData const& data) const {
  auto request = std::make_unique<UpdateImagesRequest>(_parsePartiallyRegisteredImages(
      data.fileUris, data.customIds, data.imageProperties, data.imageRegions));
  setImageAliases(*request, data.fileUris, data.imageAliases);
  request->setStoreOriginal(data.storeOriginal);
  // Plugins are set only when at least one list is non-empty, and removals are passed only
  // alongside tagger types. Otherwise `taggerTypesToRemove` is dropped.
  if (!data.featureTypes.empty() || !data.taggerTypes.empty()) {
    request->setPlugins(data.featureTypes, data.taggerTypes);
    if (!data.taggerTypes.empty()) {
      request->setTaggerTypesToRemove(UpdateImagesRequest::PluginNames(data.taggerTypesToRemove));
    }
  }
  // The comparison is unsigned, so a negative mode, e.g. -1 read as 4294967295, also exceeds the
  // last enumerator and is refused before the cast.
  if (number(data.taggerUpdateAnnotationsMode) >
      number(TaggerUpdateAnnotationsMode::KEEP_ALL_BUT_EXCLUDED)) {
    fail(error_handling::INTERNAL_ERROR, texts::kTaggerMode);
  }
  auto const mode =
      static_cast<engine::TaggerUpdateAnnotationsMode>(data.taggerUpdateAnnotationsMode);
  // This compares against the mode the request starts with. Changing it needs tagger types. When
  // the mode is unchanged, the excluded tagger types are never passed.
  if (mode != request->taggerUpdateAnnotationsMode()) {
    if (data.taggerTypes.empty()) {
      fail(error_handling::INVALID_ARGUMENT, texts::kTaggerModeInFull);
    }
    request->setTaggerUpdateAnnotationsMode(mode,
                                            data.taggerUpdateAnnotationsModeExcludedTaggerTypes);
  }
  request->setMatchFaceRegions(data.matchFaceRegions);
  return request;
}

std::unique_ptr<DeregisterImagesRequest> ApiRequestParser::parseDeregisterImagesData(
    DeregisterImagesData const& data) const {
  // Listed images take precedence: when any URI or custom id is given, `directoriesToDeregister`
  // is ignored.
  if (!data.fileUris.empty() || !data.customIds.empty()) {
    return std::make_unique<DeregisterImagesRequest>(
        registeredImages(data.fileUris, data.customIds));
  }
  if (data.directoriesToDeregister.empty()) {
    fail(error_handling::INVALID_ARGUMENT, texts::kDeregisterNothing);
  }
  std::vector<engine::Directory> directories;
  directories.reserve(data.directoriesToDeregister.size());
  // Each (path, recursive flag) pair becomes one Directory, in the container's order.
  for (auto const& [directory, isRecursive] : data.directoriesToDeregister) {
    directories.push_back({directory, isRecursive});
  }
  return std::make_unique<DeregisterImagesRequest>(std::move(directories));
}

std::unique_ptr<GetFileUrisByIdsRequest> ApiRequestParser::parseGetFileUrisByIdsData(
    GetFileUrisByIdsData const& data) const {
  return std::make_unique<GetFileUrisByIdsRequest>(data.ids, data.useCustomIds);
}

std::unique_ptr<GetIdsByFileUrisRequest> ApiRequestParser::parseGetIdsByFileUrisData(
    GetIdsByFileUrisData const& data) const {
  return std::make_unique<GetIdsByFileUrisRequest>(data.fileUris, data.useCustomIds);
}

std::unique_ptr<GetImagesInDirectoryRequest> ApiRequestParser::parseGetImagesInDirectoryData(
    GetImagesInDirectoryData const& data) const {
  return std::make_unique<GetImagesInDirectoryRequest>(data.directory, data.isRecursive);
}

std::unique_ptr<GetThumbnailsRequest> ApiRequestParser::parseGetThumbnailsData(
    GetThumbnailsData const& data) const {
  // A deque is requested here. `registeredImages` skips the reserve call for it because a deque
  // has no `reserve`.
  return std::make_unique<GetThumbnailsRequest>(
      registeredImages<std::deque<engine::RegisteredImage>>(data.fileUris, data.customIds));
}

std::unique_ptr<UpdateFileUrisRequest> ApiRequestParser::parseUpdateFileUrisData(
    UpdateFileUrisData const& data) const {
  return std::make_unique<UpdateFileUrisRequest>(data.sourceDirectory, data.targetDirectory,
                                                 data.isRecursive, data.fileUris);
}

std::unique_ptr<UpdateFileUriRequest> ApiRequestParser::parseUpdateFileUriData(
    UpdateFileUriData const& data) const {
  // The source photo is named by its URI, or by its custom id when the URI is empty.
  return std::make_unique<UpdateFileUriRequest>(namedImage(data.fileUri, data.customId),
                                                data.targetFileUri);
}

std::unique_ptr<GetErrorImagesRequest> ApiRequestParser::parseGetErrorImagesData(
    GetErrorImagesData const& data) const {
  // Without `hasErrorCode`, `errorCode` is ignored and the request has no error filter.
  if (!data.hasErrorCode) {
    return std::make_unique<GetErrorImagesRequest>();
  }
  return std::make_unique<GetErrorImagesRequest>(static_cast<engine::ImageErrors>(data.errorCode));
}

std::unique_ptr<GetImagesWithSpecialStatusRequest>
ApiRequestParser::parseGetImagesWithSpecialStatusData(
    GetImagesWithSpecialStatusData const& data) const {
  // Same unsigned range check as the tagger mode: values past NO_ANNOTATIONS, negative ones
  // included, are refused.
  if (number(data.specialStatus) > number(ImagesSpecialStatus::NO_ANNOTATIONS)) {
    fail(error_handling::INTERNAL_ERROR, texts::kSpecialStatus);
  }
  auto request = std::make_unique<GetImagesWithSpecialStatusRequest>(
      static_cast<engine::ImagesSpecialStatus>(data.specialStatus));
  // An empty restriction list is not passed, so the request keeps its initial restriction state.
  if (!data.restrictionCustomIds.empty()) {
    request->setRestrictionCustomIds(data.restrictionCustomIds);
  }
  return request;
}

std::unique_ptr<GetDescriptorsRequest> ApiRequestParser::parseGetDescriptorsData(
    GetDescriptorsData const& data) const {
  engine::ExampleImageList images;
  // Registered URIs are added before unregistered ones, each list in its own order.
  for (auto const& fileUri : data.registeredImageFileUris) {
    images.addRegisteredImage(engine::RegisteredImage(fileUri));
  }
  for (auto const& fileUri : data.unregisteredImageFileUris) {
    images.addUnregisteredImage(engine::UnregisteredImage(fileUri));
  }
  auto request = std::make_unique<GetDescriptorsRequest>(std::move(images));
  request->setFeatureTypes(data.featureTypes);
  return request;
}

// Needs no input; the request carries no parameters.
std::unique_ptr<GetTessivInfoRequest> ApiRequestParser::parseGetTessivInfoData() const {
  return std::make_unique<GetTessivInfoRequest>();
}

std::unique_ptr<GetPluginVersionInformationRequest>
ApiRequestParser::parseGetPluginVersionInformationData() const {
  return std::make_unique<GetPluginVersionInformationRequest>();
}

}  // namespace qor::tessiv::api

// Requests that register, complete, update and remove photos, translate
// between file URIs and ids, list photos, fetch thumbnails, maintain the
// database and report engine information.

#include <string>
#include <utility>

#include "qor/tessiv/engine/messages/MessageTexts.hpp"
#include "qor/tessiv/engine/messages/requests/AddUpdateStepRequest.hpp"
#include "qor/tessiv/engine/messages/requests/BackupDatabaseRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CheckDatabaseIntegrityRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CompleteImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/DeregisterImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetErrorImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetFileUrisByIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetIdsByFileUrisRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesInDirectoryRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesRegistrationStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesWithSpecialStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetPluginVersionInformationRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetTessivInfoRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetThumbnailsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetUpdateStepsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/InvalidRequest.hpp"
#include "qor/tessiv/engine/messages/requests/LoadResourcesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/OptimizeDatabaseRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RegisterImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateFileUriRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateFileUrisRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateImagesRequest.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine::messages {

void detail::ImageAliasOptions::setImageAlias(std::string const& fileUri, ImageAlias const& alias) {
  imageAliases_.emplace(fileUri, alias);
}

RegisterImagesRequest::RegisterImagesRequest(
    std::deque<UnregisteredImage> const& unregisteredImages)
    : unregisteredImages_(unregisteredImages) {}
RegisterImagesRequest::~RegisterImagesRequest() = default;

CompleteImagesRequest::CompleteImagesRequest(
    std::deque<RegisteredImage> const& partiallyRegisteredImages)
    : partiallyRegisteredImages_(partiallyRegisteredImages) {}
CompleteImagesRequest::~CompleteImagesRequest() = default;

UpdateImagesRequest::UpdateImagesRequest(std::deque<RegisteredImage> const& registeredImages)
    : registeredImages_(registeredImages) {}
UpdateImagesRequest::~UpdateImagesRequest() = default;

void UpdateImagesRequest::setPlugins(PluginNames const& featureTypes,
                                     PluginNames const& taggerTypes) {
  featureTypes_ = featureTypes;
  taggerTypes_ = taggerTypes;
}

void UpdateImagesRequest::setTaggerTypesToRemove(PluginNames const& taggerTypesToRemove) {
  taggerTypesToRemove_ = taggerTypesToRemove;
}

void UpdateImagesRequest::setTaggerUpdateAnnotationsMode(TaggerUpdateAnnotationsMode const& mode,
                                                         PluginNames const& excludedTaggerTypes) {
  // An update without tagger types is a full update, in which every tagger
  // runs and the mode has no place.
  if (taggerTypes_.empty()) {
    throw error_handling::TessivException(error_handling::INVALID_ARGUMENT,
                                          std::string(texts::kTaggerModeInFullUpdate));
  }
  PluginNames excluded = excludedTaggerTypes;
  taggerUpdateAnnotationsMode_ = mode;
  taggerUpdateAnnotationsModeExcludedTaggerTypes_ = std::move(excluded);
}

DeregisterImagesRequest::DeregisterImagesRequest(
    std::vector<RegisteredImage> const& registeredImages)
    : ImageListMessage(registeredImages) {}
DeregisterImagesRequest::DeregisterImagesRequest(std::vector<RegisteredImage>&& registeredImages)
    : ImageListMessage(std::move(registeredImages)) {}
DeregisterImagesRequest::DeregisterImagesRequest(
    std::vector<Directory> const& directoriesToDeregister)
    : ImageListMessage(std::vector<RegisteredImage>()),
      directoriesToDeregister_(directoriesToDeregister) {}
DeregisterImagesRequest::DeregisterImagesRequest(std::vector<Directory>&& directoriesToDeregister)
    : ImageListMessage(std::vector<RegisteredImage>()),
      directoriesToDeregister_(std::move(directoriesToDeregister)) {}
DeregisterImagesRequest::~DeregisterImagesRequest() = default;

GetFileUrisByIdsRequest::GetFileUrisByIdsRequest(std::vector<unsigned long long> const& ids,
                                                 bool useCustomIds)
    : ids_(ids), useCustomIds_(useCustomIds) {}
GetFileUrisByIdsRequest::~GetFileUrisByIdsRequest() = default;

GetIdsByFileUrisRequest::GetIdsByFileUrisRequest(std::vector<std::string> const& fileUris,
                                                 bool useCustomIds)
    : fileUris_(fileUris), useCustomIds_(useCustomIds) {}
GetIdsByFileUrisRequest::~GetIdsByFileUrisRequest() = default;

GetImagesInDirectoryRequest::GetImagesInDirectoryRequest(std::string const& directory,
                                                         bool isRecursive)
    : directory_(directory), isRecursive_(isRecursive) {}
GetImagesInDirectoryRequest::~GetImagesInDirectoryRequest() = default;

UpdateFileUrisRequest::UpdateFileUrisRequest(std::string const& sourceDirectory,
                                             std::string const& targetDirectory, bool isRecursive,
                                             std::vector<std::string> const& fileUris)
    : sourceDirectory_(sourceDirectory),
      targetDirectory_(targetDirectory),
      isRecursive_(isRecursive),
      fileUris_(fileUris) {}
UpdateFileUrisRequest::~UpdateFileUrisRequest() = default;

UpdateFileUriRequest::UpdateFileUriRequest(RegisteredImage const& registeredImage,
                                           std::string const& targetFileUri)
    : registeredImage_(registeredImage), targetFileUri_(targetFileUri) {}
UpdateFileUriRequest::~UpdateFileUriRequest() = default;

GetImagesWithSpecialStatusRequest::GetImagesWithSpecialStatusRequest(
    ImagesSpecialStatus const& specialStatus)
    : specialStatus_(specialStatus) {}
GetImagesWithSpecialStatusRequest::~GetImagesWithSpecialStatusRequest() = default;

GetErrorImagesRequest::GetErrorImagesRequest() = default;
GetErrorImagesRequest::GetErrorImagesRequest(ImageErrors const& errorCode)
    : errorCode_(errorCode), hasErrorCode_(true) {}
GetErrorImagesRequest::~GetErrorImagesRequest() = default;

GetThumbnailsRequest::GetThumbnailsRequest(std::deque<RegisteredImage> const& registeredImages)
    : registeredImages_(registeredImages) {}
GetThumbnailsRequest::~GetThumbnailsRequest() = default;

BackupDatabaseRequest::BackupDatabaseRequest(std::string const& destinationPath)
    : destinationPath_(destinationPath) {}
BackupDatabaseRequest::~BackupDatabaseRequest() = default;

AddUpdateStepRequest::AddUpdateStepRequest(std::string const& updateStepIdentifier)
    : updateStepIdentifier_(updateStepIdentifier) {}
AddUpdateStepRequest::~AddUpdateStepRequest() = default;

InvalidRequest::InvalidRequest(std::string description) : description_(std::move(description)) {}
InvalidRequest::~InvalidRequest() = default;

GetImagesRegistrationStatusRequest::~GetImagesRegistrationStatusRequest() = default;
OptimizeDatabaseRequest::~OptimizeDatabaseRequest() = default;
CheckDatabaseIntegrityRequest::~CheckDatabaseIntegrityRequest() = default;
GetUpdateStepsRequest::~GetUpdateStepsRequest() = default;
GetTessivInfoRequest::~GetTessivInfoRequest() = default;
GetPluginVersionInformationRequest::~GetPluginVersionInformationRequest() = default;
LoadResourcesRequest::~LoadResourcesRequest() = default;

}  // namespace qor::tessiv::engine::messages

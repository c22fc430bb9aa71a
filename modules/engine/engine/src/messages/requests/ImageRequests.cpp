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

// Defaulting these destructors here, out of line, keeps their one definition in this source file
// instead of in every file that includes the headers.
RegisterImagesRequest::~RegisterImagesRequest() = default;
CompleteImagesRequest::~CompleteImagesRequest() = default;
UpdateImagesRequest::~UpdateImagesRequest() = default;

// Both lists are copied and replace whatever an earlier call stored.
// setTaggerUpdateAnnotationsMode reads taggerTypes_, so this must be called first, with a
// non-empty tagger list, for a mode to be accepted.
void UpdateImagesRequest::setPlugins(PluginNames const& featureTypes,
                                     PluginNames const& taggerTypes) {
  featureTypes_ = featureTypes;
  taggerTypes_ = taggerTypes;
}

// Precondition: setPlugins has already stored at least one tagger type. Otherwise this throws
// INVALID_ARGUMENT with kTaggerModeInFullUpdate, and neither the mode nor the exclusion list is
// changed.
void UpdateImagesRequest::setTaggerUpdateAnnotationsMode(TaggerUpdateAnnotationsMode const& mode,
                                                         PluginNames const& excludedTaggerTypes) {
  // An update without tagger types is a full update, in which every tagger
  // runs and the mode has no place.
  if (taggerTypes_.empty()) {
    throw error_handling::TessivException(error_handling::INVALID_ARGUMENT,
                                          std::string(texts::kTaggerModeInFullUpdate));
  }
  // The exclusion list is copied into a local before any member is assigned. If that copy throws,
  // the mode and the exclusion list both keep their old values, and the request is not left half
  // updated.
  PluginNames excluded = excludedTaggerTypes;
  taggerUpdateAnnotationsMode_ = mode;
  taggerUpdateAnnotationsModeExcludedTaggerTypes_ = std::move(excluded);
}

// The two image-list constructors deregister the given photos and leave directoriesToDeregister_
// empty. The const& form copies the list, and the && form moves it into the base.
DeregisterImagesRequest::DeregisterImagesRequest(
    std::vector<RegisteredImage> const& registeredImages)
    : ImageListMessage(registeredImages) {}
DeregisterImagesRequest::DeregisterImagesRequest(std::vector<RegisteredImage>&& registeredImages)
    : ImageListMessage(std::move(registeredImages)) {}
// The directory constructors hand the base an empty image list. A request built by any of these
// four constructors therefore carries either photos or directories, never both.
DeregisterImagesRequest::DeregisterImagesRequest(
    std::vector<Directory> const& directoriesToDeregister)
    : ImageListMessage(std::vector<RegisteredImage>()),
      directoriesToDeregister_(directoriesToDeregister) {}
DeregisterImagesRequest::DeregisterImagesRequest(std::vector<Directory>&& directoriesToDeregister)
    : ImageListMessage(std::vector<RegisteredImage>()),
      directoriesToDeregister_(std::move(directoriesToDeregister)) {}
DeregisterImagesRequest::~DeregisterImagesRequest() = default;
GetFileUrisByIdsRequest::~GetFileUrisByIdsRequest() = default;
GetIdsByFileUrisRequest::~GetIdsByFileUrisRequest() = default;
GetImagesInDirectoryRequest::~GetImagesInDirectoryRequest() = default;
UpdateFileUrisRequest::~UpdateFileUrisRequest() = default;
UpdateFileUriRequest::~UpdateFileUriRequest() = default;
GetImagesWithSpecialStatusRequest::~GetImagesWithSpecialStatusRequest() = default;

// With no argument, the request delegates with IMAGE_ERROR_NONE and hasErrorCode false, so no
// particular error code is selected. The one-argument form always sets hasErrorCode true. For
// example, passing IMAGE_ERROR_NONE explicitly still counts as a given code, which is distinct
// from the default.
GetErrorImagesRequest::GetErrorImagesRequest()
    : GetErrorImagesRequest(IMAGE_ERROR_NONE, /*hasErrorCode=*/false) {}
GetErrorImagesRequest::GetErrorImagesRequest(ImageErrors const& errorCode)
    : GetErrorImagesRequest(errorCode, /*hasErrorCode=*/true) {}
GetErrorImagesRequest::~GetErrorImagesRequest() = default;
GetThumbnailsRequest::~GetThumbnailsRequest() = default;
BackupDatabaseRequest::~BackupDatabaseRequest() = default;
AddUpdateStepRequest::~AddUpdateStepRequest() = default;
InvalidRequest::~InvalidRequest() = default;
GetImagesRegistrationStatusRequest::~GetImagesRegistrationStatusRequest() = default;
OptimizeDatabaseRequest::~OptimizeDatabaseRequest() = default;
CheckDatabaseIntegrityRequest::~CheckDatabaseIntegrityRequest() = default;
GetUpdateStepsRequest::~GetUpdateStepsRequest() = default;
GetTessivInfoRequest::~GetTessivInfoRequest() = default;
GetPluginVersionInformationRequest::~GetPluginVersionInformationRequest() = default;
LoadResourcesRequest::~LoadResourcesRequest() = default;

}  // namespace qor::tessiv::engine::messages

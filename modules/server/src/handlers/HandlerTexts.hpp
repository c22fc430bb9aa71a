/*
 * Gathers the request handlers' fixed texts as string_view constants, grouped by handler area,
 * plus two builders that return whole messages with counts. Texts starting with ": " follow a
 * handler's class name, as in getName() + kAddUpdateStep. The kApi constants name engine functions
 * handed to error translation, as kApiAddUpdateStep is in RequestHandlerAddUpdateStep.
 * servedNetworksLine reads the manifest texts: it matches lines by kManifestTrained and
 * kManifestPlaceholder and joins what follows them with kTrainedNetworks and kPlaceholderNetworks.
 */
#pragma once

// Every text the request handlers write: class names (also the caller texts
// of their error responses), the engine functions they name, and their log
// lines. Error lines get the call-site prefix when written; info lines are
// written as they stand.

#include <cstddef>
#include <string>
#include <string_view>

#include "Joined.hpp"

namespace qor::lrplugin::request_handling::request_handler::texts {

// clang-format off
// Engine functions named in error translations.
inline constexpr std::string_view kApiRegisterImages        = "qor::tessiv::api::registerImages";
inline constexpr std::string_view kApiUpdateImages          = "qor::tessiv::api::updateImages";
inline constexpr std::string_view kApiCompleteImages        = "qor::tessiv::api::completeImages";
inline constexpr std::string_view kApiGetRecommendedTags    = "qor::tessiv::api::getRecommendedTags";
inline constexpr std::string_view kApiGetImages             = "qor::tessiv::api::getImages";
inline constexpr std::string_view kApiGetRegistrationStatus = "qor::tessiv::api::getImagesRegistrationStatus";
inline constexpr std::string_view kApiGetErrorImages        = "qor::tessiv::api::getErrorImages";
inline constexpr std::string_view kApiGetTessivInfo         = "qor::tessiv::api::getTessivInfo";
inline constexpr std::string_view kApiGetFileUrisByIds      = "qor::tessiv::api::getFileUrisByIds";
inline constexpr std::string_view kApiGetAnnotations        = "qor::tessiv::api::getAnnotations";
inline constexpr std::string_view kApiInitialize            = "qor::tessiv::api::initialize";
inline constexpr std::string_view kApiRemovePlugins         = "qor::tessiv::api::removePlugins";
inline constexpr std::string_view kApiAddUpdateStep         = "qor::tessiv::api::addUpdateStep";
inline constexpr std::string_view kApiGetUpdateSteps        = "qor::tessiv::api::getUpdateSteps";
// Names two operations in one text, so a single translation covers a failure of either.
inline constexpr std::string_view kRegionIdOperations       = "RemoveRegionIdOperation or UpdateRegionIdOperation";
inline constexpr std::string_view kOpenConnection           = "Open Connection";

// Photo batches.
inline constexpr std::string_view kUniqueFileUriFailure     = "UNIQUE constraint failed: images.file_uri";
// Ends with "custom ID: " so the id can be appended directly.
inline constexpr std::string_view kDuplicateRegistration    = "duplicate photo has been registered in the same time. custom ID: ";
inline constexpr std::string_view kNoRegisterStatus         = "registerImages did not return StatusResult for photo";
inline constexpr std::string_view kNoUpdateStatus           = "updateImages did not return StatusResult for photo";
inline constexpr std::string_view kNoCompleteStatus         = "completeImages did not return StatusResult for photo";
// These exception texts open a single quote that kQuoteColon closes: kRegisterException + "a.jpg"
// + kQuoteColon + what reads "exception in registerImages for photo 'a.jpg': ...".
inline constexpr std::string_view kRegisterException        = "exception in registerImages for photo '";
inline constexpr std::string_view kUpdateException          = "exception in updateImages for photo '";
inline constexpr std::string_view kUpdateDatabaseException  = "exception in updateImages when updating the database for photo '";
inline constexpr std::string_view kCompleteException        = "exception in completeImages for photo '";
inline constexpr std::string_view kSpecialStatusException   = "exception in getImagesWithSpecialStatus for photo '";
// With a code and description between them, these read as "Error in
// qor::tessiv::api::getImagesWithSpecialStatus: status code 204, description: busy".
inline constexpr std::string_view kSpecialStatusFailure     = "Error in qor::tessiv::api::getImagesWithSpecialStatus: status code ";
inline constexpr std::string_view kSpecialStatusDescription = ", description: ";
inline constexpr std::string_view kQuoteColon               = "': ";

// Extended analysis.
inline constexpr std::string_view kReadException            = "exception in getRecommendedTags (mode: READ) for photo ";
inline constexpr std::string_view kCalculateException       = "exception in getRecommendedTags (CALCULATE_AND_STORE) for photo ";
inline constexpr std::string_view kReadOrCalculateException = "exception in getRecommendedTags (READ_OR_CALCULATE_AND_STORE) for photo ";
inline constexpr std::string_view kFileUrisByIdsFailed      = "api::getFileUrisByIds returned error for photo ";
inline constexpr std::string_view kApiStatusCode            = " (api status code: ";
inline constexpr std::string_view kFrontalFace              = "frontal_face";

// Re-initialisation.
inline constexpr std::string_view kOpenDatabase             = ": Open Tessiv Search database: ";
inline constexpr std::string_view kReinitialize             = ": (Re-)Initialize Tessiv API";
inline constexpr std::string_view kBackendDatabase          = ": Backend database: ";
inline constexpr std::string_view kInitializeDone           = ": Initialize Tessiv API done in ";
inline constexpr std::string_view kSeconds                  = " sec";
// With a code and a description added, kApiError and kDuringReinitialization read as "Tessiv API
// error 209 during re-initialization of Tessiv API: ...".
inline constexpr std::string_view kApiError                 = "Tessiv API error ";
inline constexpr std::string_view kDuringReinitialization   = " during re-initialization of Tessiv API: ";
inline constexpr std::string_view kPluginsFailed            = "Loading of plugins failed: ";
inline constexpr std::string_view kSchemaInvalid            = "Database schema invalid";
inline constexpr std::string_view kUpdateNeeded             = "Database has to be updated.";

// The networks' manifest (data/networks.txt below the plug-in folder) and the
// line made of it that every start of the engine logs.
inline constexpr std::string_view kManifestFile             = "data/networks.txt";
// What follows this prefix on a manifest line is taken as the list of trained networks.
inline constexpr std::string_view kManifestTrained          = "trained: ";
inline constexpr std::string_view kManifestPlaceholder      = "placeholder: ";
inline constexpr std::string_view kTrainedNetworks          = "Trained networks: ";
inline constexpr std::string_view kPlaceholderNetworks      = "; placeholders: ";
// Left open on purpose: servedNetworksLine appends the manifest path and the closing ")", e.g.
// "Trained networks: not known (no manifest at /p/data/networks.txt)".
inline constexpr std::string_view kNoNetworkManifest        = "Trained networks: not known (no manifest at ";

// Plug-in result removal.
inline constexpr std::string_view kRemove                   = ": Remove: ";
inline constexpr std::string_view kNameSeparator            = ", ";
inline constexpr std::string_view kRemovePluginsException   = "exception in removePlugins for ";

// Registry.
inline constexpr std::string_view kAbortCorrection          = ": abort consistency correction";
inline constexpr std::string_view kCheckDone                = ": done";

// Tags.
inline constexpr std::string_view kFileUrisException        = "exception in getFileUrisByIds for photo '";
// A whole message with its own scope, unlike the lines led by ": " that get the class name
// prepended.
inline constexpr std::string_view kNoMatchingImage          = "RequestHandlerGetPhotoTags::handleRequest(): No registered image matches the given ids.";
// Ends with "size " so the size number follows directly.
inline constexpr std::string_view kBadFileUris              = "getFileUrisByIds() returned bad fileUris of size ";
inline constexpr std::string_view kPhotoTagsException       = "exception in get photo tags for photo '";

// Control.
inline constexpr std::string_view kInitiateShutdown         = ": initiate shutdown";
inline constexpr std::string_view kSetStatusFailed          = "set global status failed: ";
inline constexpr std::string_view kFrontFailed              = ": bring lightroom to foreground failed: ";
// Ends with a colon and no space, unlike kFrontFailed.
inline constexpr std::string_view kFrontException           = ": bring lightroom to foreground failed with exception:";
inline constexpr std::string_view kBeginPreventSleep        = ": begin prevent sleep";
inline constexpr std::string_view kBeginPreventSleepFailed  = ": begin prevent sleep failed";
inline constexpr std::string_view kEndPreventSleep          = ": end prevent sleep";

// Update steps.
inline constexpr std::string_view kAddUpdateStep            = ": Add performed update step: ";
inline constexpr std::string_view kUpdateStepsException     = "exception in get update steps: ";

// The texts with values, whole (behind the class name).
inline std::string nothingToDo(std::size_t analyzed, std::size_t asked) {
  return joined(": Nothing to do (", std::to_string(analyzed), " / ", std::to_string(asked),
                " photos are analyzed)");
}
// For example, deregistered 2 and analyzed 7 give ": Detected inconsistency. Deregister 2 / 7
// analyzed photos".
inline std::string inconsistency(std::size_t deregistered, std::size_t analyzed) {
  return joined(": Detected inconsistency. Deregister ", std::to_string(deregistered), " / ",
                std::to_string(analyzed), " analyzed photos");
}
// clang-format on

}  // namespace qor::lrplugin::request_handling::request_handler::texts

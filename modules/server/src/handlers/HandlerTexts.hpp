#pragma once

// Every text the request handlers write: class names (also the caller texts
// of their error responses), the engine functions they name, and their log
// lines. Error lines get the call-site prefix when written; info lines are
// written as they stand.

namespace qor::lrplugin::request_handling::request_handler::texts {

// clang-format off
// Engine functions named in error translations.
inline constexpr char API_REGISTER_IMAGES[]               = "qor::tessiv::api::registerImages";
inline constexpr char API_UPDATE_IMAGES[]                 = "qor::tessiv::api::updateImages";
inline constexpr char API_COMPLETE_IMAGES[]               = "qor::tessiv::api::completeImages";
inline constexpr char API_GET_RECOMMENDED_TAGS[]          = "qor::tessiv::api::getRecommendedTags";
inline constexpr char API_GET_IMAGES[]                    = "qor::tessiv::api::getImages";
inline constexpr char API_GET_REGISTRATION_STATUS[]       = "qor::tessiv::api::getImagesRegistrationStatus";
inline constexpr char API_GET_ERROR_IMAGES[]              = "qor::tessiv::api::getErrorImages";
inline constexpr char API_GET_TESSIV_INFO[]               = "qor::tessiv::api::getTessivInfo";
inline constexpr char API_GET_FILE_URIS_BY_IDS[]          = "qor::tessiv::api::getFileUrisByIds";
inline constexpr char API_GET_ANNOTATIONS[]               = "qor::tessiv::api::getAnnotations";
inline constexpr char API_INITIALIZE[]                    = "qor::tessiv::api::initialize";
inline constexpr char API_REMOVE_PLUGINS[]                = "qor::tessiv::api::removePlugins";
inline constexpr char API_ADD_UPDATE_STEP[]               = "qor::tessiv::api::addUpdateStep";
inline constexpr char API_GET_UPDATE_STEPS[]              = "qor::tessiv::api::getUpdateSteps";
inline constexpr char REGION_ID_OPERATIONS[]              = "RemoveRegionIdOperation or UpdateRegionIdOperation";
inline constexpr char OPEN_CONNECTION[]                   = "Open Connection";

// Photo batches.
inline constexpr char UNIQUE_FILE_URI_FAILURE[]           = "UNIQUE constraint failed: images.file_uri";
inline constexpr char DUPLICATE_REGISTRATION[]            = "duplicate photo has been registered in the same time. custom ID: ";
inline constexpr char NO_REGISTER_STATUS[]                = "registerImages did not return StatusResult for photo";
inline constexpr char NO_UPDATE_STATUS[]                  = "updateImages did not return StatusResult for photo";
inline constexpr char NO_COMPLETE_STATUS[]                = "completeImages did not return StatusResult for photo";
inline constexpr char REGISTER_EXCEPTION[]                = "exception in registerImages for photo '";
inline constexpr char UPDATE_EXCEPTION[]                  = "exception in updateImages for photo '";
inline constexpr char UPDATE_DATABASE_EXCEPTION[]         = "exception in updateImages when updating the database for photo '";
inline constexpr char COMPLETE_EXCEPTION[]                = "exception in completeImages for photo '";
inline constexpr char SPECIAL_STATUS_EXCEPTION[]          = "exception in getImagesWithSpecialStatus for photo '";
inline constexpr char SPECIAL_STATUS_FAILURE[]            = "Error in qor::tessiv::api::getImagesWithSpecialStatus: status code ";
inline constexpr char SPECIAL_STATUS_DESCRIPTION[]        = ", description: ";
inline constexpr char QUOTE_COLON[]                       = "': ";

// Extended analysis.
inline constexpr char READ_EXCEPTION[]                    = "exception in getRecommendedTags (mode: READ) for photo ";
inline constexpr char CALCULATE_EXCEPTION[]               = "exception in getRecommendedTags (CALCULATE_AND_STORE) for photo ";
inline constexpr char READ_OR_CALCULATE_EXCEPTION[]       = "exception in getRecommendedTags (READ_OR_CALCULATE_AND_STORE) for photo ";
inline constexpr char FILE_URIS_BY_IDS_FAILED[]           = "api::getFileUrisByIds returned error for photo ";
inline constexpr char API_STATUS_CODE[]                   = " (api status code: ";
inline constexpr char FRONTAL_FACE[]                      = "frontal_face";

// Re-initialisation.
inline constexpr char OPEN_DATABASE[]                     = ": Open Tessiv Search database: ";
inline constexpr char REINITIALIZE[]                      = ": (Re-)Initialize Tessiv API";
inline constexpr char BACKEND_DATABASE[]                  = ": Backend database: ";
inline constexpr char INITIALIZE_DONE[]                   = ": Initialize Tessiv API done in ";
inline constexpr char SECONDS[]                           = " sec";
inline constexpr char API_ERROR[]                         = "Tessiv API error ";
inline constexpr char DURING_REINITIALIZATION[]           = " during re-initialization of Tessiv API: ";
inline constexpr char PLUGINS_FAILED[]                    = "Loading of plugins failed: ";
inline constexpr char SCHEMA_INVALID[]                    = "Database schema invalid";
inline constexpr char UPDATE_NEEDED[]                     = "Database has to be updated.";

// Plug-in result removal.
inline constexpr char REMOVE[]                            = ": Remove: ";
inline constexpr char NAME_SEPARATOR[]                    = ", ";
inline constexpr char REMOVE_PLUGINS_EXCEPTION[]          = "exception in removePlugins for ";

// Registry.
inline constexpr char ABORT_CORRECTION[]                  = ": abort consistency correction";
inline constexpr char NOTHING_TO_DO[]                     = ": Nothing to do (";
inline constexpr char NOTHING_TO_DO_END[]                 = " photos are analyzed)";
inline constexpr char INCONSISTENCY[]                     = ": Detected inconsistency. Deregister ";
inline constexpr char INCONSISTENCY_END[]                 = " analyzed photos";
inline constexpr char CHECK_DONE[]                        = ": done";

// Tags.
inline constexpr char FILE_URIS_EXCEPTION[]               = "exception in getFileUrisByIds for photo '";
inline constexpr char NO_MATCHING_IMAGE[]                 = "RequestHandlerGetPhotoTags::handleRequest(): No registered image matches the given ids.";
inline constexpr char BAD_FILE_URIS[]                     = "getFileUrisByIds() returned bad fileUris of size ";
inline constexpr char PHOTO_TAGS_EXCEPTION[]              = "exception in get photo tags for photo '";

// Control.
inline constexpr char INITIATE_SHUTDOWN[]                 = ": initiate shutdown";
inline constexpr char SET_STATUS_FAILED[]                 = "set global status failed: ";
inline constexpr char FRONT_FAILED[]                      = ": bring lightroom to foreground failed: ";
inline constexpr char FRONT_EXCEPTION[]                   = ": bring lightroom to foreground failed with exception:";
inline constexpr char BEGIN_PREVENT_SLEEP[]               = ": begin prevent sleep";
inline constexpr char BEGIN_PREVENT_SLEEP_FAILED[]        = ": begin prevent sleep failed";
inline constexpr char END_PREVENT_SLEEP[]                 = ": end prevent sleep";

// Update steps.
inline constexpr char ADD_UPDATE_STEP[]                   = ": Add performed update step: ";
inline constexpr char UPDATE_STEPS_EXCEPTION[]            = "exception in get update steps: ";
// clang-format on

}  // namespace qor::lrplugin::request_handling::request_handler::texts

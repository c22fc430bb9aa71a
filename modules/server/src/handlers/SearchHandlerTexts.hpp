#pragma once

// Every text the handlers of face regions and drawing, the searches, the
// duplicate tasks, timestamp clusters, distance limits and database
// maintenance write or raise, and the fixed arguments they hand the engine.
// Error lines get the call-site prefix when written; info lines are written
// as they stand.

namespace qor::lrplugin::request_handling::request_handler::texts {

// clang-format off
// Engine functions named in error translations.
inline constexpr char API_GET_RECOMMENDED_TAGS_READ[]        = "qor::tessiv::api::getRecommendedTags(READ)";
inline constexpr char API_GET_RECOMMENDED_TAGS_CALCULATE[]   = "qor::tessiv::api::getRecommendedTags(CALCULATE_AND_STORE)";
inline constexpr char API_GET_REGIONS[]                      = "qor::tessiv::api::getRegions";
inline constexpr char API_GET_SIMILAR_IMAGES[]               = "qor::tessiv::api::getSimilarImages";
inline constexpr char API_GET_SIMILAR_IMAGES_COUNT[]         = "qor::tessiv::api::getSimilarImagesCount";
inline constexpr char API_GET_SIMILAR_FACES[]                = "qor::tessiv::api::getSimilarFaces";
inline constexpr char API_GET_IMAGES_COUNT[]                 = "qor::tessiv::api::getImagesCount";
inline constexpr char API_FIND_DUPLICATES_ASYNC[]            = "qor::tessiv::api::findDuplicateImagesAsync";
inline constexpr char API_FILTER_DUPLICATES_ASYNC[]          = "qor::tessiv::api::filterDuplicateImagesByFileHashesAsync";
inline constexpr char API_GET_TASK_STATUS[]                  = "qor::tessiv::api::getAsyncTaskStatus";
inline constexpr char API_CANCEL_TASK[]                      = "qor::tessiv::api::cancelAsyncTask";
inline constexpr char API_GET_TASK_RESULT[]                  = "qor::tessiv::api::getAsyncTaskResultFindDuplicateImages";
inline constexpr char TASK_RESULT_OPERATION[]                = "GetAsyncTaskResultData";
inline constexpr char API_CLUSTER_TIMESTAMPS[]               = "qor::tessiv::api::clusterTimestamps";
inline constexpr char API_BACKUP_DATABASE[]                  = "qor::tessiv::api::backupDatabase";
inline constexpr char API_OPTIMIZE_DATABASE[]                = "qor::tessiv::api::optimizeDatabase";
inline constexpr char BACKUP_OPERATION[]                     = "BackupDatabaseOperation";

// Fixed engine arguments.
inline constexpr char FOCUS_ANNOTATION[]                     = "face_in_focus_score";
inline constexpr char PLACEHOLDER_FILE_URI[]                 = "file://dummy.jpg";

// Face regions.
inline constexpr char RESIZE_DECODE_FAILED[]                 = "unable to resize image data (cv::imdecode)";
inline constexpr char RESIZE_FAILED[]                        = "unable to resize image data (cv::resize)";
inline constexpr char RESIZE_ENCODE_FAILED[]                 = "unable to resize image data (cv::imencode)";
inline constexpr char FILE_URIS_BY_IDS[]                     = "getFileUrisByIds: ";
inline constexpr char PHOTO_NOT_INITIALIZED[]                = "getFileUrisByIds: Photo not initialized: customId ";
inline constexpr char RECOMMENDED_TAGS_READ[]                = "getRecommendedTagsData(READ): ";
inline constexpr char RECOMMENDED_TAGS_CALCULATE[]           = "getRecommendedTagsData(CALCULATE_AND_STORE): ";
inline constexpr char FOCUS_MISSING_AFTER_READ[]             = "Missing regions focus information (after getRecommendedTags(READ))";
inline constexpr char FOCUS_MISSING[]                        = ": Missing regions focus information";
inline constexpr char EXCEPTION[]                            = ": Exception: ";

// Drawing.
inline constexpr char COULD_NOT_OPEN[]                       = "Could not open image";
inline constexpr char COULD_NOT_READ[]                       = "Could not read image";
inline constexpr char ONLY[]                                 = "Only ";
inline constexpr char OF[]                                   = " of ";
inline constexpr char BYTES_READ[]                           = " bytes have been read";
inline constexpr char DECODE_EMPTY[]                         = "imdecode result is empty. File unsupported or damaged";
inline constexpr char COULD_NOT_ENCODE[]                     = "Could not encode image";
inline constexpr char COULD_NOT_OPEN_TO_WRITE[]              = "Could not open image to write";
inline constexpr char COULD_NOT_WRITE[]                      = "Could not write image data to file";
inline constexpr char LIVE_DATABASE_TARGET[]                 = "refused to write a live database file: ";
inline constexpr char NOT_A_REGULAR_TARGET[]                 = "refused to replace what is not a regular file of this user: ";

// Text prompt.
inline constexpr char TRANSLATOR_KEY[]                       = "de_en";
inline constexpr char TRANSLATOR_FOLDER[]                    = "./data/Translator";
inline constexpr char CREATE_TRANSLATOR_FAILED[]             = "RequestHandlerGetPhotosByTextPrompt:  Error in createTranslator (";
inline constexpr char TRANSLATORS_INITIALIZED[]              = "RequestHandlerGetPhotosByTextPrompt: Initialized text prompt translators: [";
inline constexpr char TRANSLATOR_NOT_CREATED[]               = "RequestHandlerGetPhotosByTextPrompt: Translator is has not been created: ";
inline constexpr char TRANSLATOR_NOT_AVAILABLE[]             = "translator is not available: ";
inline constexpr char TRANSLATE_FAILED[]                     = "initialize: Error in nlp translate (";
inline constexpr char UNKNOWN_LANGUAGE[]                     = "RequestHandlerGetPhotosByTextPrompt::handleRequest: unknown language: ";
inline constexpr char DESTROY_TRANSLATOR_FAILED[]            = "destructor: Error in destroyTranslator (";
inline constexpr char CODE_END[]                             = "): ";
inline constexpr char NO_RESULT_LIST[]                       = "result does not contain result list";
inline constexpr char PROMPT_TOO_LONG[]                      = "handleRequest: prompt too long: ";
inline constexpr char PROMPT_TOO_LONG_END[]                  = " bytes, at most ";

// Keywords.
inline constexpr char TOO_MANY_KEYWORDS[]                    = "handleRequest: too many keywords: ";
inline constexpr char AND[]                                  = " and ";
inline constexpr char EXCLUDED[]                             = " excluded";

// Similar photos and faces.
inline constexpr char DISTANCE_LIMIT_NAN[]                   = "handleRequest: distance limit is not a number";
inline constexpr char SEARCH_MODE_UNKNOWN[]                  = "search mode unknown: ";
inline constexpr char ERROR_[]                               = ": error ";
inline constexpr char SIMILAR_EXTERNAL[]                     = " in api::getSimilarImages (external): ";
inline constexpr char SIMILAR_CUSTOM_ID[]                    = " in api::getSimilarImages (customId): ";
inline constexpr char FOUND_NO_SIMILAR_PHOTOS[]              = ": found no similar photos";
inline constexpr char FEATURE_LIST_MISSING[]                 = ": feature lists for specified feature missing in result";
inline constexpr char CONJUNCTION_UNKNOWN[]                  = "conjunction unknown: ";
inline constexpr char SIMILAR_FACES_CUSTOM_ID[]              = " in api::getSimilarFaces (customId): ";
inline constexpr char FOUND_NO_SIMILAR_FACES[]               = "handleRequest: found no similar faces";
inline constexpr char REFERENCE_LIST_MISSING[]               = "handleRequest: result list missing for one reference region";

// Duplicates and tasks.
inline constexpr char TIMESTAMPS_MISMATCH[]                  = "handleRequest: searchPhotos.size() != timestamps.size() (must be equal if timestamps are present)";
inline constexpr char UNKNOWN_THRESHOLD[]                    = "handleRequest: unknown threshold: ";
inline constexpr char EXACT_NOT_ACCURATE[]                   = "handleRequest: accurate algorithm is not allowed to exact duplicate search. Use fast algorithm.";
inline constexpr char IN_FIND_DUPLICATES[]                   = " in api::findDuplicateImagesAsync: ";
inline constexpr char IN_FILTER_DUPLICATES[]                 = " in api::filterDuplicateImagesByFileHashesAsync: ";
inline constexpr char IN_TASK_STATUS[]                       = " in api::getAsyncTaskStatus: ";
inline constexpr char IN_CANCEL_TASK[]                       = " in api::cancelAsyncTask: ";
inline constexpr char IN_TASK_RESULT[]                       = " in api::getAsyncTaskResultFindDuplicateImages: ";
inline constexpr char IN_CLUSTER_TIMESTAMPS[]                = " in api::clusterTimestamps: ";
inline constexpr char GROUPS_MISMATCH[]                      = "handleRequest: searchPhotos.size() != ";
inline constexpr char GROUP_MISMATCH[]                       = "handleRequest: searchPhotos[";
inline constexpr char GROUP_SIZE[]                           = "].size() != ";
inline constexpr char SIZE_END[]                             = "].size()";
inline constexpr char SIZE_CALL[]                            = ".size()";
inline constexpr char THUMBNAIL_PATHS[]                      = "thumbnailPaths";
inline constexpr char PHOTO_PATHS[]                          = "photoPaths";
inline constexpr char UNKNOWN_TASK_STATUS[]                  = "RequestHandlerGetAsyncTaskStatus: unknown AsyncTaskStatus: ";
inline constexpr char UNKNOWN_RESULT_KIND[]                  = "RequestHandlerGetAsyncTaskResultDuplicates: Unknown AsyncTaskDuplicatesType";
inline constexpr char CLUSTER_TIMESTAMPS_MISMATCH[]          = "handleRequest: searchPhotos.size() + request.sourceSearchPhotos.size() != timestamps.size()";
inline constexpr char UNKNOWN_DISTANCE_LEVEL[]               = "RequestHandlerGetDistanceLimits: Unknown DistanceLimitLevel";

// Database maintenance (behind the class name).
inline constexpr char BACKUP_SEARCH[]                        = ": backup tessiv search database to ";
inline constexpr char BACKUP_SEARCH_FAILED[]                 = ": backup tessiv search database failed:";
inline constexpr char BACKUP_BACKEND[]                       = ": backup backend database to ";
inline constexpr char BACKUP_BACKEND_FAILED[]                = ": backup backend database failed with errorcode ";
inline constexpr char BACKUP_FILE_ERROR[]                    = ": Error in qor::tessiv::api::backupDatabase (treated as file i/o error): code ";
inline constexpr char BACKUP_DONE[]                          = ": backup database done";
inline constexpr char BACKUP_REFUSED[]                       = "backup refused: ";
inline constexpr char BACKUP_SAME_PATHS[]                    = "both backup paths name the same file";
inline constexpr char BACKUP_LIVE_PATH[]                     = "a backup path names a live database file";
inline constexpr char BACKUP_NOT_REGULAR[]                   = "a backup path names something other than a regular file of this user: ";
inline constexpr char BACKUP_NO_TEMPORARY[]                  = " cannot create the temporary copies";
inline constexpr char BACKUP_NOT_RENAMED[]                   = " cannot rename the copies to their targets";
inline constexpr char OPTIMIZE[]                             = ": optimize database";
inline constexpr char OPTIMIZE_FAILED[]                      = ": optimize database done with errorcode ";
inline constexpr char OPTIMIZE_DONE[]                        = ": optimize database done";
// clang-format on

}  // namespace qor::lrplugin::request_handling::request_handler::texts

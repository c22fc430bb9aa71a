/*
 * Keeps the handler texts as inline constexpr string_views, so each has one definition however
 * many files include it and costs no allocation. The helper functions at the end build the texts
 * that carry numbers or names, using joined from Joined.hpp. Fixed pieces that begin with ": " or
 * " in " read correctly only after a name or caller. Pieces that end in ": " or "(" expect a value
 * after them.
 */
#pragma once

// Every text the handlers of face regions and drawing, the searches, the
// duplicate tasks, timestamp clusters, distance limits and database
// maintenance write or raise, and the fixed arguments they hand the engine.
// Error lines get the call-site prefix when written; info lines are written
// as they stand.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Joined.hpp"

namespace qor::lrplugin::request_handling::request_handler::texts {

// clang-format off
// Engine functions named in error translations.
inline constexpr std::string_view kApiGetRecommendedTagsRead      = "qor::tessiv::api::getRecommendedTags(READ)";
// The engine call names are fully qualified. A mode in parentheses separates the two ways
// getRecommendedTags is called, so a translated error names the exact call.
inline constexpr std::string_view kApiGetRecommendedTagsCalculate = "qor::tessiv::api::getRecommendedTags(CALCULATE_AND_STORE)";
inline constexpr std::string_view kApiGetRegions                  = "qor::tessiv::api::getRegions";
inline constexpr std::string_view kApiGetSimilarImages            = "qor::tessiv::api::getSimilarImages";
inline constexpr std::string_view kApiGetSimilarImagesCount       = "qor::tessiv::api::getSimilarImagesCount";
inline constexpr std::string_view kApiGetSimilarFaces             = "qor::tessiv::api::getSimilarFaces";
inline constexpr std::string_view kApiGetImagesCount              = "qor::tessiv::api::getImagesCount";
inline constexpr std::string_view kApiFindDuplicatesAsync         = "qor::tessiv::api::findDuplicateImagesAsync";
inline constexpr std::string_view kApiFilterDuplicatesAsync       = "qor::tessiv::api::filterDuplicateImagesByFileHashesAsync";
inline constexpr std::string_view kApiGetTaskStatus               = "qor::tessiv::api::getAsyncTaskStatus";
inline constexpr std::string_view kApiCancelTask                  = "qor::tessiv::api::cancelAsyncTask";
inline constexpr std::string_view kApiGetTaskResult               = "qor::tessiv::api::getAsyncTaskResultFindDuplicateImages";
// This and kBackupOperation name an operation rather than a qualified engine function.
inline constexpr std::string_view kTaskResultOperation            = "GetAsyncTaskResultData";
inline constexpr std::string_view kApiClusterTimestamps           = "qor::tessiv::api::clusterTimestamps";
inline constexpr std::string_view kApiBackupDatabase              = "qor::tessiv::api::backupDatabase";
inline constexpr std::string_view kApiOptimizeDatabase            = "qor::tessiv::api::optimizeDatabase";
inline constexpr std::string_view kBackupOperation                = "BackupDatabaseOperation";

// Fixed engine arguments.
inline constexpr std::string_view kFocusAnnotation                = "face_in_focus_score";
// Fixed URI handed to the engine as it stands; it names no file this code reads.
inline constexpr std::string_view kPlaceholderFileUri             = "file://dummy.jpg";

// Face regions.
inline constexpr std::string_view kResizeDecodeFailed             = "unable to resize image data (cv::imdecode)";
// Decode, resize and encode each have their own text, so a log line shows which step of the resize
// failed.
inline constexpr std::string_view kResizeFailed                   = "unable to resize image data (cv::resize)";
inline constexpr std::string_view kResizeEncodeFailed             = "unable to resize image data (cv::imencode)";
inline constexpr std::string_view kFileUrisByIds                  = "getFileUrisByIds: ";
// A customId value is written after this text.
inline constexpr std::string_view kPhotoNotInitialized            = "getFileUrisByIds: Photo not initialized: customId ";
inline constexpr std::string_view kRecommendedTagsRead            = "getRecommendedTagsData(READ): ";
inline constexpr std::string_view kRecommendedTagsCalculate       = "getRecommendedTagsData(CALCULATE_AND_STORE): ";
// Used when the regions' focus data is absent after a READ of recommended tags. kFocusMissing is
// the variant that follows a caller or call name.
inline constexpr std::string_view kFocusMissingAfterRead          = "Missing regions focus information (after getRecommendedTags(READ))";
inline constexpr std::string_view kFocusMissing                   = ": Missing regions focus information";
// Placed between a name and the exception's message.
inline constexpr std::string_view kException                      = ": Exception: ";

// Drawing.
inline constexpr std::string_view kCouldNotOpen                   = "Could not open image";
inline constexpr std::string_view kCouldNotRead                   = "Could not read image";
// These three pieces surround two byte counts; for example 10 and 20 read "Only 10 of 20 bytes
// have been read".
inline constexpr std::string_view kOnly                           = "Only ";
inline constexpr std::string_view kOf                             = " of ";
inline constexpr std::string_view kBytesRead                      = " bytes have been read";
inline constexpr std::string_view kDecodeEmpty                    = "imdecode result is empty. File unsupported or damaged";
inline constexpr std::string_view kCouldNotEncode                 = "Could not encode image";
inline constexpr std::string_view kCouldNotOpenToWrite            = "Could not open image to write";
inline constexpr std::string_view kCouldNotWrite                  = "Could not write image data to file";
// These texts end in ": " so the refused path can follow.
inline constexpr std::string_view kLiveDatabaseTarget             = "refused to write a live database file: ";
inline constexpr std::string_view kNotARegularTarget              = "refused to replace what is not a regular file of this user: ";

// Text prompt.
inline constexpr std::string_view kTranslatorKey                  = "de_en";
// The relative folder is resolved against the process's working directory, not this file's
// location.
inline constexpr std::string_view kTranslatorFolder               = "./data/Translator";
// These failure texts end with an open parenthesis, which codeAndMessage closes.
inline constexpr std::string_view kCreateTranslatorFailed         = "RequestHandlerGetPhotosByTextPrompt:  Error in createTranslator (";
inline constexpr std::string_view kTranslatorsInitialized         = "RequestHandlerGetPhotosByTextPrompt: Initialized text prompt translators: [";
inline constexpr std::string_view kTranslatorNotCreated           = "RequestHandlerGetPhotosByTextPrompt: Translator is has not been created: ";
// The translator key or language follows the colon.
inline constexpr std::string_view kTranslatorNotAvailable         = "translator is not available: ";
inline constexpr std::string_view kTranslateFailed                = "initialize: Error in nlp translate (";
inline constexpr std::string_view kUnknownLanguage                = "RequestHandlerGetPhotosByTextPrompt::handleRequest: unknown language: ";
inline constexpr std::string_view kDestroyTranslatorFailed        = "destructor: Error in destroyTranslator (";
inline constexpr std::string_view kNoResultList                   = "result does not contain result list";

// Keywords.
inline constexpr std::string_view kTooManyKeywords                = "handleRequest: too many keywords: ";
// Pieces meant to sit between counts when reporting too many keywords.
inline constexpr std::string_view kAnd                            = " and ";
inline constexpr std::string_view kExcluded                       = " excluded";

// Similar photos and faces.
inline constexpr std::string_view kDistanceLimitNan               = "handleRequest: distance limit is not a number";
// The unknown mode's value follows the colon.
inline constexpr std::string_view kSearchModeUnknown              = "search mode unknown: ";
// These start with " in ", so a caller or text goes first and the engine's message follows the
// final colon.
inline constexpr std::string_view kSimilarExternal                = " in api::getSimilarImages (external): ";
inline constexpr std::string_view kSimilarCustomId                = " in api::getSimilarImages (customId): ";
inline constexpr std::string_view kFoundNoSimilarPhotos           = ": found no similar photos";
inline constexpr std::string_view kFeatureListMissing             = ": feature lists for specified feature missing in result";
inline constexpr std::string_view kConjunctionUnknown             = "conjunction unknown: ";
inline constexpr std::string_view kSimilarFacesCustomId           = " in api::getSimilarFaces (customId): ";
// Written as complete lines, with their own handleRequest prefix.
inline constexpr std::string_view kFoundNoSimilarFaces            = "handleRequest: found no similar faces";
inline constexpr std::string_view kReferenceListMissing           = "handleRequest: result list missing for one reference region";

// Duplicates and tasks.
inline constexpr std::string_view kTimestampsMismatch             = "handleRequest: searchPhotos.size() != timestamps.size() (must be equal if timestamps are present)";
inline constexpr std::string_view kUnknownThreshold               = "handleRequest: unknown threshold: ";
inline constexpr std::string_view kExactNotAccurate               = "handleRequest: accurate algorithm is not allowed to exact duplicate search. Use fast algorithm.";
inline constexpr std::string_view kInFindDuplicates               = " in api::findDuplicateImagesAsync: ";
inline constexpr std::string_view kInFilterDuplicates             = " in api::filterDuplicateImagesByFileHashesAsync: ";
inline constexpr std::string_view kInTaskStatus                   = " in api::getAsyncTaskStatus: ";
inline constexpr std::string_view kInCancelTask                   = " in api::cancelAsyncTask: ";
inline constexpr std::string_view kInTaskResult                   = " in api::getAsyncTaskResultFindDuplicateImages: ";
inline constexpr std::string_view kInClusterTimestamps            = " in api::clusterTimestamps: ";
// Names of path lists, used as pathsName in groupsMismatch and groupMismatch.
inline constexpr std::string_view kThumbnailPaths                 = "thumbnailPaths";
inline constexpr std::string_view kPhotoPaths                     = "photoPaths";
// The unknown status value follows the colon.
inline constexpr std::string_view kUnknownTaskStatus              = "RequestHandlerGetAsyncTaskStatus: unknown AsyncTaskStatus: ";
inline constexpr std::string_view kUnknownResultKind              = "RequestHandlerGetAsyncTaskResultDuplicates: Unknown AsyncTaskDuplicatesType";
// The rule here counts both photo lists. For example, 3 search photos and 2 source photos need 5
// timestamps.
inline constexpr std::string_view kClusterTimestampsMismatch      = "handleRequest: searchPhotos.size() + request.sourceSearchPhotos.size() != timestamps.size()";
inline constexpr std::string_view kUnknownDistanceLevel           = "RequestHandlerGetDistanceLimits: Unknown DistanceLimitLevel";

// Database maintenance (behind the class name).
inline constexpr std::string_view kBackupSearch                   = ": backup tessiv search database to ";
// Like the other maintenance texts, this starts with a colon so the class name goes first. The
// failure detail follows.
inline constexpr std::string_view kBackupSearchFailed             = ": backup tessiv search database failed:";
inline constexpr std::string_view kBackupBackend                  = ": backup backend database to ";
inline constexpr std::string_view kBackupBackendFailed            = ": backup backend database failed with errorcode ";
inline constexpr std::string_view kBackupFileError                = ": Error in qor::tessiv::api::backupDatabase (treated as file i/o error): code ";
inline constexpr std::string_view kBackupDone                     = ": backup database done";
// The reason texts below follow this prefix. The two that start with a space follow a path or
// name.
inline constexpr std::string_view kBackupRefused                  = "backup refused: ";
inline constexpr std::string_view kBackupSamePaths                = "both backup paths name the same file";
inline constexpr std::string_view kBackupLivePath                 = "a backup path names a live database file";
// The offending path follows the colon.
inline constexpr std::string_view kBackupNotRegular               = "a backup path names something other than a regular file of this user: ";
inline constexpr std::string_view kBackupNoTemporary              = " cannot create the temporary copies";
inline constexpr std::string_view kBackupNotRenamed               = " cannot rename the copies to their targets";
inline constexpr std::string_view kOptimize                       = ": optimize database";
inline constexpr std::string_view kOptimizeFailed                 = ": optimize database done with errorcode ";
inline constexpr std::string_view kOptimizeDone                   = ": optimize database done";

// The texts with values, whole.
inline std::string callerError(std::string_view caller, std::int32_t code) {
  // For example, callerError("getRegions", 7) gives "getRegions: error 7".
  return joined(caller, ": error ", std::to_string(code));
}
inline std::string promptTooLong(std::size_t bytes, std::size_t limit) {
  // Both sizes are in bytes. For example, 300 and 256 give "handleRequest: prompt too long: 300
  // bytes, at most 256".
  return joined("handleRequest: prompt too long: ", std::to_string(bytes), " bytes, at most ",
                std::to_string(limit));
}
// What follows a failed translator call's text: "<code>): <message>".
inline std::string codeAndMessage(std::string_view code, std::string_view message) {
  // For example, codeAndMessage("3", "no model") gives "3): no model". After
  // kCreateTranslatorFailed, that closes its parenthesis.
  return joined(code, "): ", message);
}
inline std::string groupsMismatch(std::string_view pathsName) {
  // For example, with kThumbnailPaths this gives "handleRequest: searchPhotos.size() !=
  // thumbnailPaths.size()".
  return joined("handleRequest: searchPhotos.size() != ", pathsName, ".size()");
}
inline std::string groupMismatch(std::size_t group, std::string_view pathsName) {
  // For example, group 2 with kPhotoPaths gives "handleRequest: searchPhotos[2].size() !=
  // photoPaths[2].size()". The index appears on both sides.
  return joined("handleRequest: searchPhotos[", std::to_string(group), "].size() != ", pathsName, "[",
                std::to_string(group), "].size()");
}
// clang-format on

}  // namespace qor::lrplugin::request_handling::request_handler::texts
